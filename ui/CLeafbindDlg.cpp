/*
 * The main window: a skinned layout with fixed pixel positions holding the book list, buttons to
 * add, remove and convert, the output-folder choice, a progress bar and the announcements panel.
 * Paths reach the list through BeginAdd, AddOne or AddFolderTo, and EndAdd, which skip paths
 * already listed and name them in one message. A batch copies chosen rows into the engine and
 * keeps rowMap from engine item index to list row. The engine reports through OnEngineNotify,
 * possibly from its worker thread; the handlers move to the window thread, update rows and
 * progress, and switch between the idle and converting layouts.
 */
#include "ui/CLeafbindDlg.h"

#include "engine/KindleEpubEng.h"
#include "base/PathHelpers.h"
#include "ui/CAboutDlg.h"
#include "ui/CAdsDialog.h"
#include "ui/CLeafbindApp.h"
#include "ui/CMyListCtrl.h"
#include "ui/COptions.h"
#include "ui/CxSkinButton.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QThread>

Q_LOGGING_CATEGORY(lcWindow, "quillfold.window")

namespace {

const QColor kLightColor(247, 251, 255);
const QString kWebAddress = QStringLiteral(QUILLFOLD_WEB_ADDRESS);

// Pixel positions of the four buttons of the header band.
constexpr QPoint kAddFilesAt(6, 23);
constexpr QPoint kAddFolderAt(165, 23);
constexpr QPoint kRemoveSelectedAt(324, 23);
constexpr QPoint kRemoveAllAt(486, 23);

// The window paints its background only outside controls (see BackgroundRegion), so each control
// fills its own with the body colour.
void SetLightBackground(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, kLightColor);
    palette.setColor(QPalette::Button, kLightColor);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Text for the log only; Idle and any value outside the enum give "idle...".
const char *EngineStateText(EngineState state)
{
    switch (state) {
    case EngineState::Running: return "started...";
    case EngineState::StopRequested: return "pausing...";
    case EngineState::Stopped: return "stopped...";
    case EngineState::Finished: return "finished...";
    case EngineState::Idle: break;
    }
    return "idle...";
}

// The output folder may be typed as in a shell, from "~".
QString ExpandHome(const QString &folder)
{
    // Only "~" alone or a "~/" start expands, e.g. "~/Books" becomes the home folder plus
    // "/Books"; "~name" stays as typed.
    if (folder == u"~")
        return QDir::homePath();
    if (folder.startsWith(u"~/"))
        return QDir::homePath() + folder.mid(1);
    return folder;
}

// How many duplicates one message names before it only counts the rest.
constexpr int kDuplicatesNamed = 10;

} // namespace

CLeafbindDlg::CLeafbindDlg(QWidget *parent) : CLeafbindDlg(std::make_unique<KindleEpubEng>(), parent)
{
}

CLeafbindDlg::CLeafbindDlg(std::unique_ptr<KindleEpubEng> eng, QWidget *parent)
    : QWidget(parent), engine(std::move(eng)), options(std::make_unique<COptions>())
{
    setWindowTitle("Quillfold");
    setWindowIcon(QIcon(":/skin/quillfold.png"));
    setMinimumSize(kMinimumSize);
    // The background is painted around the controls, never under them, and
    // every control paints its own background.
    setAttribute(Qt::WA_OpaquePaintEvent);

    backgroundImage = QImage(":/skin/background.png");
    headerImage = QPixmap(":/skin/header.png");
    lineImage = QPixmap(":/skin/line.png");
    stripImage = QPixmap(":/skin/strip.png");
    bodyImage = QPixmap(":/skin/body.png");
    panelImage = QPixmap(":/skin/panel.png");

    CreateControls();
    // Fills outputFolderText and restores the window's size, both used by the lines below.
    LoadSettings();

    // Every start offers "Customize :"; the output choice itself is not kept.
    customRadio->setChecked(true);
    outputField->setText(outputFolderText);
    // Places the controls for the restored size now; later sizes come through resizeEvent.
    LayoutControls(size());
}

CLeafbindDlg::~CLeafbindDlg()
{
    // Reads the field back so a typed folder is remembered even when no batch ran.
    outputFolderText = outputField->text();
    options->lastOutputFolder = outputFolderText;
    QSettings store = CLeafbindApp::Settings();
    options->SaveSettings(store);
    CLeafbindApp::SaveWindowPlacement(store, *this);
    // Waits last, after the settings are stored, so the window the worker reports to outlives the
    // worker.
    engine->WaitForWorker();
}

void CLeafbindDlg::LoadSettings()
{
    QSettings store = CLeafbindApp::Settings();
    options->LoadSettings(store);
    CLeafbindApp::RestoreWindowPlacement(store, *this);
    outputFolderText = options->lastOutputFolder;
}

CxSkinButton *CLeafbindDlg::MakeSkinButton(const QString &name, const QString &images, const QPoint &at,
                                           bool onHeader, void (CLeafbindDlg::*command)())
{
    auto *button = new CxSkinButton(this);
    button->setObjectName(name);
    const QString prefix = ":/skin/" + images;
    // The fourth state reuses the normal image.
    button->SetStateImages(prefix + "-normal.png", prefix + "-pressed.png", prefix + "-hover.png",
                           prefix + "-normal.png");
    // Header buttons blend into the background image, the others into the body colour.
    if (onHeader)
        button->SetBackdropImage(&backgroundImage);
    else
        button->SetBackdropColor(kLightColor);
    button->move(at);
    connect(button, &QPushButton::clicked, this, command);
    return button;
}

void CLeafbindDlg::CreateControls()
{
    list = new CMyListCtrl(this);
    connect(list, &CMyListCtrl::PathsDropped, this, &CLeafbindDlg::AddPaths);
    connect(list, &CMyListCtrl::RowMenuRequested, this, &CLeafbindDlg::ShowRowMenu);
    // A double click opens the row's converted book if that file exists.
    connect(list, &QTableWidget::cellDoubleClicked, this, [this](int row) { OnOpenEpub(row); });

    addFilesButton = MakeSkinButton("AddFiles", "addfiles", kAddFilesAt, true, &CLeafbindDlg::OnAddFiles);
    addFolderButton = MakeSkinButton("AddFolder", "addfolder", kAddFolderAt, true, &CLeafbindDlg::OnAddFolder);
    removeSelectedButton = MakeSkinButton("RemoveSelected", "removeselected", kRemoveSelectedAt, true,
                                          &CLeafbindDlg::OnRemoveSelected);
    removeAllButton = MakeSkinButton("RemoveAll", "removeall", kRemoveAllAt, true, &CLeafbindDlg::OnRemoveAll);
    // Placed by LayoutControls, which keeps it near the right edge.
    helpButton = MakeSkinButton("Help", "help", {}, true, &CLeafbindDlg::OnHelpButton);
    helpButton->resize(80, 35);
    convertSelectedButton = MakeSkinButton("ConvertSelected", "convertselected", {}, false,
                                           &CLeafbindDlg::OnConvertSelected);
    convertAllButton = MakeSkinButton("ConvertAll", "convertall", {}, false, &CLeafbindDlg::OnConvertAll);
    stopButton = MakeSkinButton("Stop", "stop", {}, false, &CLeafbindDlg::OnStop);
    // Hidden until SetConvertingLayout shows it in place of the convert buttons.
    stopButton->hide();
    addFilesButton->setToolTip("Add Kindle books to the list");
    addFolderButton->setToolTip("Add the Kindle books of a folder");
    removeSelectedButton->setToolTip("Remove the checked books from the list");
    removeAllButton->setToolTip("Empty the list");
    helpButton->setToolTip(kWebAddress);
    convertSelectedButton->setToolTip("Convert the checked books");
    convertAllButton->setToolTip("Convert every book of the list");
    stopButton->setToolTip("Stop converting");

    outputLabel = new QLabel("Output Folder :", this);
    outputLabel->resize(90, 20);
    besideRadio = new QRadioButton("Save target file(s) in source folder.", this);
    besideRadio->resize(320, 20);
    customRadio = new QRadioButton("Customize :", this);
    customRadio->resize(79, 20);
    // Runs after the resizes because it measures the texts against those widths.
    FitOutputFont();
    connect(besideRadio, &QRadioButton::clicked, this, &CLeafbindDlg::OnBesideSource);
    connect(customRadio, &QRadioButton::clicked, this, &CLeafbindDlg::OnCustomFolder);

    outputField = new QLineEdit(this);
    outputField->setMaxLength(260);
    outputField->resize(210, 24);
    browseButton = new QPushButton("Browse...", this);
    browseButton->resize(75, 24);
    connect(browseButton, &QPushButton::clicked, this, &CLeafbindDlg::OnBrowse);

    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->resize(282, 22);
    progress->hide();

    // The address is escaped for the link's HTML and opened by the desktop's handler when clicked.
    webLink = new QLabel(QString("<a href=\"%1\">%1</a>").arg(kWebAddress.toHtmlEscaped()), this);
    webLink->setOpenExternalLinks(true);
    webLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
    webLink->resize(webLink->sizeHint().width() + 4, 20);

    aboutLink = new QLabel("<a href=\"about\">About Quillfold...</a>", this);
    // The "about" link is handled here instead of being opened.
    connect(aboutLink, &QLabel::linkActivated, this, &CLeafbindDlg::OnAbout);
    aboutLink->resize(aboutLink->sizeHint().width() + 4, 20);

    summaryLine = new QLabel(this);
    summaryLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    for (QWidget *widget : std::initializer_list<QWidget *>{outputLabel, besideRadio, customRadio, browseButton,
                                                            webLink, aboutLink, summaryLine, progress})
        SetLightBackground(widget);

    adsPanel = new CAdsDialog(this);
}

// The output choice has fixed places; on a desktop with wide fonts its texts
// get a narrower or smaller font rather than being cut.
void CLeafbindDlg::FitOutputFont()
{
    // Room taken by the radio's indicator; e.g. a 13-pixel indicator with 4 pixels of spacing
    // leaves 79 - 19 = 60 pixels for "Customize :".
    const int radioIndicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth)
                             + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 2;
    QFont font = outputLabel->font();
    const auto fits = [&] {
        const QFontMetrics metrics(font);
        return metrics.horizontalAdvance(outputLabel->text()) <= outputLabel->width()
            && radioIndicator + metrics.horizontalAdvance(customRadio->text()) <= customRadio->width();
    };
    // Tries the condensed width first, then normal width half a point smaller, then condensed
    // again: 9 pt, 9 pt condensed, 8.5 pt, 8.5 pt condensed and so on; it stops at 6 points even
    // if the text still does not fit.
    while (!fits() && font.pointSizeF() > 6) {
        if (font.stretch() != QFont::Condensed) {
            font.setStretch(QFont::Condensed);
            continue;
        }
        font.setStretch(QFont::Unstretched);
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    // besideRadio is not measured but takes the same font, so the three texts match.
    for (QWidget *widget : std::initializer_list<QWidget *>{outputLabel, besideRadio, customRadio})
        widget->setFont(font);
}

CxSkinButton *CLeafbindDlg::Button(const QString &name) const
{
    // Finds buttons by the object names MakeSkinButton gave them; null for an unknown name.
    return findChild<CxSkinButton *>(name, Qt::FindDirectChildrenOnly);
}

// --- Adding and removing files ------------------------------------------------

CLeafbindDlg::PendingAdd CLeafbindDlg::BeginAdd() const
{
    // The listed set starts with every row's full path, so duplicates are found against the list
    // and within the same add.
    PendingAdd add;
    for (int row = 0; row < list->rowCount(); ++row)
        add.listed.insert(list->RowFullPath(row));
    return add;
}

void CLeafbindDlg::AddOne(PendingAdd &add, const QString &fullPath, const QString &name)
{
    // A path counts as a duplicate when its folder joined with name matches a listed row or an
    // earlier path of this add.
    const QString key = DirectoryOf(fullPath) + '/' + name;
    if (add.listed.contains(key)) {
        add.duplicates << name;
        return;
    }
    add.listed.insert(key);
    list->AppendFileRow(fullPath, name);
}

void CLeafbindDlg::AddFolderTo(PendingAdd &add, const QString &folder)
{
    const QDir dir(folder);
    // Only files directly in the folder, in name order; subfolders are not entered.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    QString prefix = folder;
    // Avoids a double slash when the folder already ends in one, as the root "/" does.
    if (!prefix.endsWith('/'))
        prefix += '/';
    for (const QString &name : names) {
        // The engine knows the Kindle file types, in any letter case.
        if (engine->AcceptsFile(name))
            AddOne(add, prefix + name, name);
    }
}

// A folder added again would otherwise ask for a box per book.
void CLeafbindDlg::EndAdd(const PendingAdd &add)
{
    const QStringList &names = add.duplicates;
    if (names.isEmpty())
        return;
    // A single duplicate gets its own sentence; 13 would give "13 files are already added:", the
    // first 10 names and "and 3 more.".
    if (names.size() == 1) {
        ShowMessage(QString("'%1' is already added.").arg(names.first()));
        return;
    }
    QStringList lines{QString("%1 files are already added:").arg(names.size())};
    for (const QString &name : names.first(std::min<qsizetype>(names.size(), kDuplicatesNamed)))
        lines << "'" + name + "'";
    if (names.size() > kDuplicatesNamed)
        lines << QString("and %1 more.").arg(names.size() - kDuplicatesNamed);
    ShowMessage(lines.join('\n'));
}

bool CLeafbindDlg::AddFileToList(const QString &fullPath, const QString &name)
{
    PendingAdd add = BeginAdd();
    AddOne(add, fullPath, name);
    EndAdd(add);
    // True when the file was added and not a duplicate.
    return add.duplicates.isEmpty();
}

void CLeafbindDlg::AddFiles(const QStringList &paths)
{
    PendingAdd add = BeginAdd();
    for (const QString &path : paths)
        AddOne(add, path, FileNameOf(path));
    EndAdd(add);
}

void CLeafbindDlg::AddFolderFiles(const QString &folder)
{
    PendingAdd add = BeginAdd();
    AddFolderTo(add, folder);
    EndAdd(add);
}

void CLeafbindDlg::AddPaths(const QStringList &paths)
{
    // Refused while a batch runs or its layout is still up; files and folders may be mixed and
    // share one duplicates message.
    if (IsBusy() || convertingLayout)
        return;
    PendingAdd add = BeginAdd();
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            AddFolderTo(add, path);
        else
            AddOne(add, path, FileNameOf(path));
    }
    EndAdd(add);
}

void CLeafbindDlg::OnAddFiles()
{
    // A cancelled dialog gives an empty list, which adds nothing.
    AddFiles(QFileDialog::getOpenFileNames(this, "Select Files", QString(), engine->FileFilter()));
}

void CLeafbindDlg::OnAddFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, "Select a folder");
    if (!folder.isEmpty())
        AddFolderFiles(folder);
    outputField->setText(outputFolderText);
}

void CLeafbindDlg::OnRemoveSelected()
{
    list->RemoveCheckedRows();
}

void CLeafbindDlg::OnRemoveAll()
{
    // The engine's items are cleared too.
    if (IsBusy() || list->rowCount() == 0)
        return;
    list->RemoveAllRows();
    engine->ClearItems();
}

// --- Where the results go -------------------------------------------------------

void CLeafbindDlg::OnBesideSource()
{
    customRadio->setChecked(false);
    besideRadio->setChecked(true);
    // The folder field and Browse are greyed out while results go beside their sources.
    outputField->setEnabled(false);
    browseButton->setEnabled(false);
}

void CLeafbindDlg::OnCustomFolder()
{
    besideRadio->setChecked(false);
    customRadio->setChecked(true);
    outputField->setEnabled(true);
    browseButton->setEnabled(true);
}

void CLeafbindDlg::OnBrowse()
{
    const QString folder = QFileDialog::getExistingDirectory(this, "Select a folder", outputField->text());
    if (!folder.isEmpty())
        outputFolderText = folder;
    outputField->setText(outputFolderText);
}

void CLeafbindDlg::OnHelpButton()
{
    QDesktopServices::openUrl(QUrl(kWebAddress));
}

void CLeafbindDlg::OnAbout()
{
    CAboutDlg about("Quillfold " QUILLFOLD_VERSION, windowIcon(), this);
    about.exec();
}

void CLeafbindDlg::OnOpenEpub(int row)
{
    // Does nothing when the row has no converted file on disk.
    const QString epub = list->RowOutput(row);
    if (QFileInfo::exists(epub))
        QDesktopServices::openUrl(QUrl::fromLocalFile(epub));
}

void CLeafbindDlg::OnShowInFolder(int row)
{
    const QString epub = list->RowOutput(row);
    // Opens the folder holding the book.
    if (QFileInfo::exists(epub))
        QDesktopServices::openUrl(QUrl::fromLocalFile(DirectoryOf(epub)));
}

void CLeafbindDlg::OnCopyReason(int row)
{
    const QString reason = list->RowReason(row);
    if (!reason.isEmpty())
        QGuiApplication::clipboard()->setText(reason);
}

void CLeafbindDlg::FillRowMenu(QMenu &menu, int row)
{
    // The items are enabled by the same checks their handlers make.
    const bool hasEpub = QFileInfo::exists(list->RowOutput(row));
    menu.addAction("&Open EPUB", this, [this, row] { OnOpenEpub(row); })->setEnabled(hasEpub);
    menu.addAction("Show in &Folder", this, [this, row] { OnShowInFolder(row); })->setEnabled(hasEpub);
    menu.addAction("&Copy Reason", this, [this, row] { OnCopyReason(row); })->setEnabled(!list->RowReason(row).isEmpty());
}

void CLeafbindDlg::ShowRowMenu(int row, const QPoint &globalPos)
{
    QMenu menu(this);
    FillRowMenu(menu, row);
    menu.exec(globalPos);
}

void CLeafbindDlg::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction("&About...", this, &CLeafbindDlg::OnAbout);
    // The window's own menu; list rows have theirs through RowMenuRequested.
    menu.exec(event->globalPos());
}

// --- Batches ---------------------------------------------------------------------

bool CLeafbindDlg::IsBusy() const
{
    const EngineState state = engine->RunState();
    // A requested stop still counts as busy: the worker has not ended.
    return state == EngineState::Running || state == EngineState::StopRequested;
}

// Results beside their sources need no folder, whatever the greyed-out field
// holds; a missing folder may be made on the spot.
bool CLeafbindDlg::OutputFolderReady()
{
    if (besideRadio->isChecked() || QFileInfo(outputFolderText).isDir())
        return true;
    if (outputFolderText.isEmpty()) {
        ShowMessage("The output folder doesn't exist.");
        return false;
    }
    const QString question = QString("The output folder '%1' doesn't exist.\nDo you want to create it?");
    if (ShowMessage(question.arg(outputFolderText), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // mkpath also creates any missing parent folders.
    if (QDir().mkpath(outputFolderText))
        return true;
    ShowMessage(QString("The output folder '%1' cannot be created.").arg(outputFolderText));
    return false;
}

void CLeafbindDlg::OnConvertAll()
{
    StartBatch(true);
}

void CLeafbindDlg::OnConvertSelected()
{
    StartBatch(false);
}

void CLeafbindDlg::StartBatch(bool all)
{
    if (IsBusy())
        return;
    // The expanded path is written back so the field shows the folder that will be used.
    outputFolderText = ExpandHome(outputField->text());
    outputField->setText(outputFolderText);
    list->ClearStatusColumn();
    summaryLine->clear();
    if (list->rowCount() == 0) {
        ShowMessage("Please add source files.");
        return;
    }
    // Converting all checks the folder before the engine is touched; converting selected checks it
    // after the rows, so an empty selection is reported first.
    if (all && !OutputFolderReady())
        return;
    engine->ClearItems();
    rowMap.clear();
    for (int row = 0; row < list->rowCount(); ++row) {
        // Converting all unchecks the rows that were checked.
        const bool checked = list->GetCheck(row) == 1;
        if (all && checked)
            list->SetCheck(row, false);
        else if (!all && !checked)
            continue;
        // Only items the engine accepts get a row, so engine item n maps to rowMap[n]; rows 0 to 3
        // with row 1 refused give rowMap {0, 2, 3}.
        if (engine->AddItem(list->RowFullPath(row)) != -1)
            rowMap.append(row);
    }
    if (!all) {
        if (rowMap.isEmpty()) {
            ShowMessage("Please select file(s) to convert.");
            return;
        }
        if (!OutputFolderReady())
            return;
    }
    engine->Start({outputFolderText, besideRadio->isChecked(), &CLeafbindDlg::OnEngineNotify, this,
                   options->parallelConversions});
    progress->setRange(0, 100);
    progress->setValue(0);
}

void CLeafbindDlg::OnStop()
{
    // If the batch ended while the question was open, no stop is requested.
    if (ShowMessage("Are you sure that you want to stop?", QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (engine->RunState() == EngineState::Running)
        engine->RequestStop();
}

void CLeafbindDlg::closeEvent(QCloseEvent *event)
{
    const EngineState state = engine->RunState();
    if (state == EngineState::Running) {
        ShowMessage("Operation is not supported.\nPlease stop the converting.");
        event->ignore();
        return;
    }
    // A stop is on its way: the window must outlive the worker that reports to it.
    if (state == EngineState::StopRequested) {
        // The close is retried from HandleEngineState once the engine reports Stopped.
        closeWhenStopped = true;
        event->ignore();
        return;
    }
    event->accept();
}

QMessageBox::StandardButton CLeafbindDlg::ShowMessage(const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, "Quillfold", text, buttons, this);
    // exec returns the standard button clicked.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// --- Engine notifications --------------------------------------------------------

void CLeafbindDlg::RunOnWindowThread(const std::function<void()> &work)
{
    // A call from another thread blocks until the window thread has run work, so work may capture
    // locals by reference and hand back answers.
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

std::int32_t CLeafbindDlg::OnEngineNotify(void *context, std::int32_t kind, std::int32_t index, std::int32_t value)
{
    // The context is the window pointer given to Start.
    auto *window = static_cast<CLeafbindDlg *>(context);
    switch (static_cast<NotifyKind>(kind)) {
    case NotifyKind::AskOverwrite:
        return window->HandleAskOverwrite(index);
    case NotifyKind::EngineStateChanged:
        window->HandleEngineState(value);
        return 0;
    case NotifyKind::ItemStateChanged:
        window->HandleItemState(index, static_cast<ItemState>(value));
        return 0;
    }
    return 0;
}

int CLeafbindDlg::RowOf(int index) const
{
    // -1 for an index outside the batch.
    return rowMap.value(index, -1);
}

bool CLeafbindDlg::IsLastItem(int index) const
{
    return index + 1 == list->rowCount() || index + 1 == rowMap.size();
}

std::int32_t CLeafbindDlg::HandleAskOverwrite(int index)
{
    // Read before moving to the window thread.
    const QString outputPath = engine->GetItem(index).outputPath;
    std::int32_t answer = 0;
    RunOnWindowThread([&] {
        const QString question = "'" + outputPath + "' already exists.\nDo you want to replace it?";
        const bool replace = ShowMessage(question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        // The layout follows the answer: yes shows the converting layout, no the idle one.
        SetConvertingLayout(replace);
        answer = replace ? 1 : 0;
    });
    return answer;
}

void CLeafbindDlg::HandleEngineState(std::int32_t value)
{
    const auto state = static_cast<EngineState>(value);
    qCDebug(lcWindow).noquote() << "Convert" << EngineStateText(state);
    // Not waited for: the worker has nothing left to do, and a window that
    // closes now waits for the worker to end.
    if (state == EngineState::Finished)
        QMetaObject::invokeMethod(this, &CLeafbindDlg::ShowSummary, Qt::QueuedConnection);
    if (state != EngineState::Stopped)
        return;
    // Stopped is handled with the blocking call: summary, message and idle layout, then any
    // delayed close is queued so it runs after the worker has been answered.
    RunOnWindowThread([this] {
        ShowSummary();
        ShowMessage("The converting stopped.");
        SetConvertingLayout(false);
        if (closeWhenStopped)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
}

// The bar shows the engine's own progress: only a progress step, a finished
// job and a kept result move it.
void CLeafbindDlg::HandleItemState(int index, ItemState state)
{
    // Taken from the batch size; only decides the pause below.
    const bool lastOfBatch = index + 1 == rowMap.size();
    // The reason and the output path are read before the move to the window thread.
    const QString reason = state == ItemState::Failed || state == ItemState::Stopped ? engine->GetItem(index).reason
                                                                                      : QString();
    const QString epub = state == ItemState::Finished ? engine->GetItem(index).outputPath : QString();
    QString statusText = "Waiting...";
    bool last = false;
    RunOnWindowThread([&] {
        const int row = RowOf(index);
        last = IsLastItem(index);
        progress->setValue(engine->ProgressPercent());
        switch (state) {
        case ItemState::Converting:
            statusText = "Converting...";
            list->SetRowStatus(row, statusText);
            SetConvertingLayout(true);
            break;
        case ItemState::Stopped:
        case ItemState::Failed:
            statusText = state == ItemState::Stopped ? "Stopped" : "Failed";
            list->SetRowStatus(row, statusText);
            list->SetRowReason(row, reason);
            // A failed or stopped last item restores the idle layout here; a finished one does so
            // after the pause below.
            if (last)
                SetConvertingLayout(false);
            break;
        case ItemState::Finished:
            statusText = "Finished";
            list->SetRowStatus(row, statusText);
            list->SetRowOutput(row, epub);
            break;
        case ItemState::Waiting:
            list->SetRowStatus(row, "Waiting");
            break;
        case ItemState::Progress:
            progress->repaint();
            break;
        case ItemState::None:
            break;
        }
    });
    if (state == ItemState::Finished) {
        // The full bar stays in sight for a moment; the worker waits, not the window.
        if (lastOfBatch)
            QThread::msleep(500);
        if (last)
            RunOnWindowThread([this] { SetConvertingLayout(false); });
    }
    if (state != ItemState::Progress)
        qCDebug(lcWindow, "Item %d state : %s", index, qPrintable(statusText));
}

// The outcome of every row of the batch, by the statuses the list shows.
void CLeafbindDlg::ShowSummary()
{
    int finished = 0;
    int failed = 0;
    int stopped = 0;
    for (const int row : std::as_const(rowMap)) {
        // Counts by the status texts, e.g. "Finished", "Failed", "Finished" give "2 finished, 1
        // failed, 0 stopped"; rows still Waiting or Converting count nowhere.
        const QString status = list->CellText(row, CMyListCtrl::StatusColumn);
        finished += status == u"Finished";
        failed += status == u"Failed";
        stopped += status == u"Stopped";
    }
    summaryLine->setText(QString("%1 finished, %2 failed, %3 stopped").arg(finished).arg(failed).arg(stopped));
}

// --- Layout and painting -----------------------------------------------------------

void CLeafbindDlg::SetConvertingLayout(bool converting)
{
    convertAllButton->setVisible(!converting);
    convertSelectedButton->setVisible(!converting);
    stopButton->setVisible(converting);
    progress->setVisible(converting);
    for (QWidget *control : std::initializer_list<QWidget *>{addFilesButton, addFolderButton, removeSelectedButton,
                                                             removeAllButton, customRadio, besideRadio, helpButton})
        control->setEnabled(!converting);
    // The folder field and Browse come back only when the custom choice is on.
    const bool fieldOn = !converting && customRadio->isChecked();
    outputField->setEnabled(fieldOn);
    browseButton->setEnabled(fieldOn);
    outputLabel->setEnabled(true);
    // AddPaths and BackgroundRegion read this flag.
    convertingLayout = converting;
    // Repaints where the convert buttons are, since the window paints only around the controls
    // that show.
    update(convertSelectedButton->geometry().united(convertAllButton->geometry()));
}

void CLeafbindDlg::LayoutControls(QSize client)
{
    // Positions are measured from the right and bottom edges of at least 800 by 600, so a smaller
    // window keeps the layout and cuts it off.
    const int w = std::max(client.width(), 800);
    const int h = std::max(client.height(), 600);
    const int a = kAdsWidth;
    // The list's right edge lands at w - a - 10, 5 pixels before the announcements panel at w - a
    // - 5; at a height of 600 the list is 316 pixels high.
    list->setGeometry(5, 92, w - a - 15, h - 284);
    helpButton->setGeometry(w - 125, 26, 80, 35);
    adsPanel->setGeometry(w - a - 5, 92, a, h - 97);
    outputLabel->move(w - 778, h - 150);
    besideRadio->move(w - 687, h - 150);
    customRadio->move(w - 687, h - 125);
    outputField->move(w - 608, h - 125);
    browseButton->move(w - 390, h - 125);
    convertSelectedButton->move(w - 680, h - 90);
    convertAllButton->move(w - 480, h - 90);
    summaryLine->setGeometry(17, h - 182, w - a - 39, 20);
    webLink->move(17, h - 35);
    aboutLink->move(w - a - 20 - aboutLink->width(), h - 35);
    // The bar and Stop take the convert buttons' row, 5 pixels lower; the two pairs swap
    // visibility.
    progress->move(w - 680, h - 85);
    stopButton->move(w - 390, h - 85);
    update();
}

void CLeafbindDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutControls(size());
}

QRegion CLeafbindDlg::BackgroundRegion() const
{
    // The window's rectangle minus each control that shows; which pair is removed follows the
    // current layout.
    QRegion region(rect());
    QList<QWidget *> excluded{list,          adsPanel,        outputLabel,     outputField,
                              besideRadio,   customRadio,     browseButton,    webLink,
                              aboutLink,     summaryLine,     addFilesButton,  addFolderButton,
                              removeSelectedButton, removeAllButton, helpButton};
    if (convertingLayout)
        excluded << stopButton << progress;
    else
        excluded << convertSelectedButton << convertAllButton;
    for (const QWidget *control : excluded)
        region -= control->geometry();
    return region;
}

void CLeafbindDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The clip keeps the background off the controls, as WA_OpaquePaintEvent requires.
    painter.setClipRegion(BackgroundRegion());
    const int w = width();
    const int h = height();
    const QRect listRect = list->geometry();
    const QRect adsRect = adsPanel->geometry();
    const int adsBottom = adsRect.top() + adsRect.height();
    // The panel image fills the space under the list down to the bottom of the announcements
    // panel.
    const QRect panelRect(listRect.left(), listRect.top() + listRect.height(), listRect.width(),
                          adsBottom - (listRect.top() + listRect.height()));

    // The header is 87 pixels high and the line under it 5, so the controls start at 92.
    painter.drawPixmap(QRect(0, 0, w, 87), headerImage);
    painter.drawPixmap(QRect(0, 87, w, 5), lineImage);
    // The strip is the same from top to bottom: its first rows serve for any height.
    painter.drawPixmap(QRect(0, 87, 5, h - 87), stripImage, QRect(0, 0, 5, panelImage.height()));
    // The body image frames the announcements panel 5 pixels beyond each of its sides.
    painter.drawPixmap(adsRect.adjusted(-5, -5, 5, 5), bodyImage);
    painter.drawPixmap(QRect(0, adsBottom, w, 5), lineImage);
    painter.drawPixmap(panelRect, panelImage);
}
