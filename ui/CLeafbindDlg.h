#pragma once

#include "engine/ConvertItem.h"

#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class CAdsDialog;
class CMyListCtrl;
class COptions;
class CxSkinButton;
class KindleEpubEng;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The main window: the list of source files, the commands that fill and empty
// it, where the results go, the commands that start and stop a batch with its
// progress, and the announcements panel. It owns the conversion engine and
// shows what the engine reports.
class CLeafbindDlg : public QWidget
{
    Q_OBJECT

public:
    // The window over the program's own engine.
    explicit CLeafbindDlg(QWidget *parent = nullptr);
    // The window over the given engine.
    explicit CLeafbindDlg(std::unique_ptr<KindleEpubEng> engine, QWidget *parent = nullptr);
    // Stores the settings and the placement; waits for a worker that is still ending.
    ~CLeafbindDlg() override;

    // The minimum inside size of the window, in pixels.
    static constexpr QSize kMinimumSize{850, 650};
    // The width of the announcements panel, in pixels.
    static constexpr int kAdsWidth = 267;

    // Each add skips the files already listed (same name and folder) and then
    // names them all in one message.
    // Adds one file; true when the row was added.
    bool AddFileToList(const QString &fullPath, const QString &name);
    // Adds each file of the list, as chosen with Add File(s).
    void AddFiles(const QStringList &paths);
    // Adds the Kindle books of the folder itself (not of its subfolders).
    void AddFolderFiles(const QString &folder);
    // Adds files as Add File(s) does and folders as Add Folder does: what is
    // dropped on the list or named on the command line.
    void AddPaths(const QStringList &paths);

    // The commands of the window's buttons.
    void OnAddFiles();
    void OnAddFolder();
    void OnRemoveSelected();
    void OnRemoveAll();
    void OnBrowse();
    void OnBesideSource();
    void OnCustomFolder();
    void OnHelpButton();
    void OnConvertAll();
    void OnConvertSelected();
    void OnStop();
    void OnAbout();

    // The commands of a row's context menu. Open EPUB is also what a
    // double-click on the row does.
    void OnOpenEpub(int row);
    void OnShowInFolder(int row);
    void OnCopyReason(int row);
    // Fills a row's context menu: its commands, those that do not apply to the row disabled.
    void FillRowMenu(QMenu &menu, int row);

    // Places the controls for an inside size (at least 800 x 600 is used).
    void LayoutControls(QSize client);
    // Shows the converting layout (Stop and progress) or the idle one (Convert buttons).
    void SetConvertingLayout(bool converting);
    // The part of the window the background is painted on: all but the controls.
    QRegion BackgroundRegion() const;

    // The engine's notification handler; context is the window. Runs on the
    // engine's worker for most notifications and carries every change of the
    // window over to the window's thread, waiting for it.
    static std::int32_t OnEngineNotify(void *context, std::int32_t kind, std::int32_t index, std::int32_t value);

    // Parts of the window, for the tests and the layout.
    CMyListCtrl *List() const { return list; }
    QProgressBar *ProgressBar() const { return progress; }
    QLineEdit *OutputField() const { return outputField; }
    QRadioButton *BesideSourceRadio() const { return besideRadio; }
    QRadioButton *CustomFolderRadio() const { return customRadio; }
    QPushButton *BrowseButton() const { return browseButton; }
    CxSkinButton *Button(const QString &name) const;
    CAdsDialog *AdsPanel() const { return adsPanel; }
    QLabel *OutputLabel() const { return outputLabel; }
    QLabel *WebLink() const { return webLink; }
    // The line that counts the outcomes of the last batch; empty before the first.
    QLabel *SummaryLine() const { return summaryLine; }
    KindleEpubEng &Engine() const { return *engine; }
    bool IsConvertingLayout() const { return convertingLayout; }

protected:
    // Shows a message box with the caption "Quillfold"; the button clicked.
    virtual QMessageBox::StandardButton ShowMessage(const QString &text,
                                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void CreateControls();
    CxSkinButton *MakeSkinButton(const QString &name, const QString &images, const QPoint &at, bool onHeader,
                                 void (CLeafbindDlg::*command)());
    void LoadSettings();
    void FitOutputFont();
    void StartBatch(bool all);
    bool OutputFolderReady();
    bool IsBusy() const;
    void ShowRowMenu(int row, const QPoint &globalPos);
    void ShowSummary();

    // One add of files: what the list held before it, and the names it skipped.
    struct PendingAdd
    {
        QSet<QString> listed;
        QStringList duplicates;
    };
    PendingAdd BeginAdd() const;
    void AddOne(PendingAdd &add, const QString &fullPath, const QString &name);
    void AddFolderTo(PendingAdd &add, const QString &folder);
    void EndAdd(const PendingAdd &add);

    // Runs work on the window's thread and waits for it to be done.
    void RunOnWindowThread(const std::function<void()> &work);
    std::int32_t HandleAskOverwrite(int index);
    void HandleEngineState(std::int32_t value);
    void HandleItemState(int index, ItemState state);
    bool IsLastItem(int index) const;
    int RowOf(int index) const;

    std::unique_ptr<KindleEpubEng> engine;
    std::unique_ptr<COptions> options;
    QString outputFolderText;
    // Entry i is the list row of the engine's job i, for the running batch.
    QList<int> rowMap;
    bool convertingLayout = false;
    // The window was closed while a stop was on its way; it closes when the worker has ended.
    bool closeWhenStopped = false;

    QImage backgroundImage;
    QPixmap headerImage, lineImage, stripImage, bodyImage, panelImage;

    CMyListCtrl *list = nullptr;
    CAdsDialog *adsPanel = nullptr;
    QLabel *outputLabel = nullptr;
    QRadioButton *besideRadio = nullptr;
    QRadioButton *customRadio = nullptr;
    QLineEdit *outputField = nullptr;
    QPushButton *browseButton = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *webLink = nullptr;
    QLabel *aboutLink = nullptr;
    QLabel *summaryLine = nullptr;
    CxSkinButton *addFilesButton = nullptr;
    CxSkinButton *addFolderButton = nullptr;
    CxSkinButton *removeSelectedButton = nullptr;
    CxSkinButton *removeAllButton = nullptr;
    CxSkinButton *helpButton = nullptr;
    CxSkinButton *convertSelectedButton = nullptr;
    CxSkinButton *convertAllButton = nullptr;
    CxSkinButton *stopButton = nullptr;
};
