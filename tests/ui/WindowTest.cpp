/*
 * Drives the main window over scripted conversions: adding files, folders and drops with their
 * duplicate messages, refusals of the convert commands, output folder handling, row statuses,
 * progress positions, overwrite and stop questions, the row menu, layouts and removal. init builds
 * a fresh temporary tree for each test, with five Kindle sources and a text file in books and an
 * empty out folder, and WindowWith opens a window aimed at out. The scripted converter fails on
 * names containing "fail", waits for a stop on "wait" and otherwise writes "converted". TestWindow
 * records every message and answers questions from its queue. Conversions end asynchronously, so
 * tests wait with QTRY on Idle before checking.
 */
#include "TestWindow.h"
#include "TestFiles.h"
#include "UiTest.h"
#include "ui/CMyListCtrl.h"
#include "ui/CxSkinButton.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Collects the Status column from top to bottom; rows left out of a batch give an empty string.
QStringList Statuses(const CMyListCtrl &list)
{
    QStringList statuses;
    for (int row = 0; row < list.rowCount(); ++row)
        statuses << list.CellText(row, CMyListCtrl::StatusColumn);
    return statuses;
}

// Requiring both the engine's end state and the idle layout makes a test wait until the window has
// also left its converting layout, not just until the engine ends.
bool Idle(const TestWindow &window)
{
    const EngineState state = window.Engine().RunState();
    return (state == EngineState::Finished || state == EngineState::Stopped) && !window.IsConvertingLayout();
}

} // namespace

// Records the addresses the window asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Filled through QDesktopServices::setUrlHandler, so opening a result records its address
    // instead of launching anything.
    QList<QUrl> urls;

public slots:
    // The name Open must match the method name given to setUrlHandler, which calls this slot by
    // name.
    void Open(const QUrl &url) { urls << url; }
};

class WindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Paths of the books and out folders inside dir, set again in init for each test.
    QString books;
    QString out;

    // A window with an output folder that exists, showing the given books.
    std::unique_ptr<TestWindow> WindowWith(const QStringList &names)
    {
        auto window = std::make_unique<TestWindow>();
        // A folder that exists in the field lets the convert commands go ahead without the create
        // question.
        window->OutputField()->setText(out);
        // AddFileToList takes the full path and the name shown in the File column.
        for (const QString &name : names)
            window->AddFileToList(books + "/" + name, name);
        return window;
    }

private slots:
    void init()
    {
        // Replacing the pointer removes the previous test's directory, so each test starts from
        // untouched files.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        books = dir->filePath("books");
        out = dir->filePath("out");
        QDir().mkpath(out);
        // other.txt is not a Kindle book, so it is shown in the list but never converted.
        for (const char *name : {"a.azw", "b.azw", "c.azw", "fail.azw", "wait.azw", "other.txt"})
            QVERIFY(WriteBytes(books + "/" + QString(name), "book"));
    }

    void duplicateIsRefusedWithItsMessage()
    {
        TestWindow window;
        // The first add succeeds; the same path again is refused with a message naming the file.
        QVERIFY(window.AddFileToList(books + "/a.azw", "a.azw"));
        QVERIFY(!window.AddFileToList(books + "/a.azw", "a.azw"));
        QCOMPARE(window.messages, QStringList{"'a.azw' is already added."});
        QCOMPARE(window.List()->rowCount(), 1);

        QVERIFY(WriteBytes(dir->filePath("other/a.azw"), "book"));
        QVERIFY(WriteBytes(books + "/A.azw", "book"));
        // Duplicates are judged by full path: the same name in another folder and a name differing
        // only in case are both added, with no further message.
        QVERIFY(window.AddFileToList(dir->filePath("other/a.azw"), "a.azw"));
        QVERIFY(window.AddFileToList(books + "/A.azw", "A.azw"));
        QCOMPARE(window.List()->rowCount(), 3);
        QCOMPARE(window.messages.size(), 1);
    }

    void duplicatesAmongSeveralFilesSkipOnlyThemselves()
    {
        TestWindow window;
        window.AddFiles({books + "/a.azw", books + "/b.azw"});
        // b.azw and a.azw are already listed, so one message names them in the order given and
        // only c.azw is added, as row 2.
        window.AddFiles({books + "/b.azw", books + "/c.azw", books + "/a.azw"});
        QCOMPARE(window.messages, QStringList{"2 files are already added:\n'b.azw'\n'a.azw'"});
        QCOMPARE(window.List()->rowCount(), 3);
        QCOMPARE(window.List()->CellText(2, CMyListCtrl::FileColumn), "c.azw");
    }

    // A folder added again names its first ten books and counts the rest, in one message.
    void folderAddedAgainGivesOneMessage()
    {
        const QString shelf = dir->filePath("shelf");
        QStringList names;
        for (int i = 1; i <= 12; ++i) {
            // Names run from book01 to book12: width 2, base 10, padded with '0'.
            names << QString("book%1.azw").arg(i, 2, 10, QChar('0'));
            QVERIFY(WriteBytes(shelf + "/" + names.last(), "book"));
        }
        TestWindow window;
        window.AddFolderFiles(shelf);
        QVERIFY(window.messages.isEmpty());
        // The folder's 12 books plus book01 named again make 13 duplicates; the message lists the
        // first ten and counts 13 - 10 = 3 more.
        window.AddPaths({shelf, shelf + "/book01.azw"});
        QCOMPARE(window.List()->rowCount(), 12);
        QStringList expected{"13 files are already added:"};
        for (const QString &name : names.first(10))
            expected << "'" + name + "'";
        expected << "and 3 more.";
        QCOMPARE(window.messages, QStringList{expected.join('\n')});
    }

    void folderAddsItsOwnKindleBooksOnly()
    {
        // inner/deep.azw lies in a subfolder, so adding books must not pick it up.
        QVERIFY(WriteBytes(books + "/inner/deep.azw", "book"));
        const QString shelf = dir->filePath("kinds");
        for (const char *name : {"a.azw3", "b.MOBI", "c.prc", "d.AZW", "notes.txt", "e.epub"})
            QVERIFY(WriteBytes(shelf + "/" + name, "book"));
        TestWindow window;
        // Only the five .azw files directly in books are added; other.txt and the subfolder are
        // skipped.
        window.AddFolderFiles(books);
        QStringList names;
        for (int row = 0; row < window.List()->rowCount(); ++row)
            names << window.List()->CellText(row, CMyListCtrl::FileColumn);
        QCOMPARE(names, (QStringList{"a.azw", "b.azw", "c.azw", "fail.azw", "wait.azw"}));

        // The empty out folder adds nothing and, having no duplicates, shows no message.
        window.AddFolderFiles(dir->filePath("out"));
        QCOMPARE(window.List()->rowCount(), 5);
        QVERIFY(window.messages.isEmpty());

        // The extensions azw, azw3, mobi and prc are accepted in any case; .txt and .epub are not.
        window.AddFolderFiles(shelf);
        names.clear();
        for (int row = 5; row < window.List()->rowCount(); ++row)
            names << window.List()->CellText(row, CMyListCtrl::FileColumn);
        QCOMPARE(names, (QStringList{"a.azw3", "b.MOBI", "c.prc", "d.AZW"}));
    }

    void droppedFilesAndFoldersAreAdded()
    {
        QVERIFY(WriteBytes(dir->filePath("shelf/x.azw"), "book"));
        QVERIFY(WriteBytes(dir->filePath("shelf/y.AZW"), "book"));
        TestWindow window;
        // The folder's books are added where the folder stands in the list, and the repeated a.azw
        // gives the one-file form of the duplicate message.
        window.AddPaths({books + "/a.azw", dir->filePath("shelf"), books + "/a.azw"});
        QCOMPARE(window.List()->rowCount(), 3);
        QCOMPARE(window.List()->CellText(1, CMyListCtrl::FileColumn), "x.azw");
        QCOMPARE(window.List()->CellText(2, CMyListCtrl::FileColumn), "y.AZW");
        QCOMPARE(window.messages, QStringList{"'a.azw' is already added."});
    }

    void dropOnTheListReachesTheWindow()
    {
        TestWindow window;
        window.show();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(books + "/a.azw"), QUrl("https://example.org/b.azw")});
        // The drag must be accepted on enter for the drop to be delivered.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.List()->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.List()->viewport(), &drop);
        // Of the two addresses only the local file is added; the web address is ignored without a
        // message.
        QCOMPARE(window.List()->rowCount(), 1);
        QVERIFY(drop.isAccepted());
        QCOMPARE(window.List()->RowFullPath(0), books + "/a.azw");
    }

    void refusalsOfTheConvertCommands_data()
    {
        QTest::addColumn<QStringList>("files");
        // Columns: files to add, the text of the output field, whether Beside Source is chosen
        // first, Convert All (true) or Convert Selected (false), and the single message expected.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("besideSource");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("message");
        const QString missing = "/no/such/folder";
        // An empty list is refused before anything else, for either command.
        QTest::newRow("all, empty list") << QStringList{} << "" << false << true << "Please add source files.";
        QTest::newRow("selected, empty list") << QStringList{} << "" << false << false << "Please add source files.";
        // The create question is answered No, so the missing folder stays missing.
        QTest::newRow("all, missing folder not made") << QStringList{"a.azw"} << missing << false << true
                                                      << "The output folder '" + missing
                                                             + "' doesn't exist.\nDo you want to create it?";
        // With an empty field the message names no folder and asks nothing.
        QTest::newRow("all, empty field") << QStringList{"a.azw"} << "" << false << true
                                          << "The output folder doesn't exist.";
        QTest::newRow("selected, nothing checked") << QStringList{"a.azw"} << "" << false << false
                                                   << "Please select file(s) to convert.";
        // other.txt is checked but is not a Kindle book, so the selection still counts as empty.
        QTest::newRow("selected, only a refused row checked") << QStringList{"other.txt!"} << "" << false << false
                                                              << "Please select file(s) to convert.";
        QTest::newRow("selected, missing folder not made") << QStringList{"a.azw!"} << missing << false << false
                                                           << "The output folder '" + missing
                                                                  + "' doesn't exist.\nDo you want to create it?";
        // Beside Source skips the folder check, so the missing folder draws no message and the
        // empty selection does.
        QTest::newRow("selected, beside source, nothing checked") << QStringList{"a.azw"} << missing << true << false
                                                                  << "Please select file(s) to convert.";
    }

    // A name ending in "!" is added checked; a question is answered No.
    void refusalsOfTheConvertCommands()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, folder);
        QFETCH(bool, besideSource);
        QFETCH(bool, all);
        QFETCH(QString, message);
        TestWindow window;
        // Any question in this test is answered No.
        window.answers = {QMessageBox::No};
        for (QString name : files) {
            const bool check = name.endsWith('!');
            name.remove('!');
            window.AddFileToList(books + "/" + name, name);
            // Checks the row just added when its name ended in "!", and unchecks it otherwise.
            window.List()->SetCheck(window.List()->rowCount() - 1, check);
        }
        if (besideSource)
            window.OnBesideSource();
        window.OutputField()->setText(folder);
        all ? window.OnConvertAll() : window.OnConvertSelected();
        QCOMPARE(window.messages, QStringList{message});
        // A refused command never starts the engine.
        QCOMPARE(window.Engine().RunState(), EngineState::Idle);
        // Holds for every row: the folder was not made, or the field was empty.
        QVERIFY(!QFileInfo::exists(folder) || folder.isEmpty());
    }

    void missingOutputFolderIsMadeOnYes()
    {
        // Two levels below dir, neither of which exists, so the whole path must be made.
        const QString made = dir->filePath("new/shelf");
        auto window = WindowWith({"a.azw"});
        window->OutputField()->setText(made);
        // Yes to the create question makes both levels, and the result takes the source's name
        // with .epub.
        window->answers = {QMessageBox::Yes};
        window->OnConvertAll();
        QTRY_VERIFY(Idle(*window));
        QCOMPARE(window->messages, QStringList{"The output folder '" + made + "' doesn't exist.\nDo you want to create it?"});
        QVERIFY(QFile::exists(made + "/a.epub"));
    }

    void outputFolderThatCannotBeMade()
    {
        // a.azw is a file, so no folder can be made below it.
        const QString underAFile = books + "/a.azw/shelf";
        auto window = WindowWith({"a.azw"});
        window->OutputField()->setText(underAFile);
        // No answer is queued, so the create question gets Yes and the failure to create follows
        // it as the last message.
        window->OnConvertAll();
        QCOMPARE(window->messages.last(), "The output folder '" + underAFile + "' cannot be created.");
        QCOMPARE(window->Engine().RunState(), EngineState::Idle);
    }

    // The field is greyed out and not used when results go beside their sources.
    void besideSourceIgnoresTheOutputField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("all");
        QTest::newRow("all, empty field") << "" << true;
        QTest::newRow("all, missing folder") << "/no/such/folder" << true;
        QTest::newRow("selected, missing folder") << "/no/such/folder" << false;
    }

    void besideSourceIgnoresTheOutputField()
    {
        QFETCH(QString, field);
        QFETCH(bool, all);
        auto window = WindowWith({"a.azw", "b.azw"});
        // Only row 1 is checked, so Convert Selected converts b.azw alone while Convert All takes
        // both.
        window->List()->SetCheck(1, true);
        window->OutputField()->setText(field);
        window->OnBesideSource();
        all ? window->OnConvertAll() : window->OnConvertSelected();
        QTRY_VERIFY(Idle(*window));
        QVERIFY(window->messages.isEmpty());
        // Results go beside the sources in books: a.epub only for Convert All, b.epub for both
        // commands.
        QCOMPARE(QFile::exists(books + "/a.epub"), all);
        QVERIFY(QFile::exists(books + "/b.epub"));
        QVERIFY(!QFileInfo::exists("/no/such/folder"));
    }

    void tildeStandsForTheHomeFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder");
        // "~" and "~/..." expand to the home folder, which main points at a temporary directory; a
        // "~" elsewhere in a path is kept as typed.
        QTest::newRow("home itself") << "~" << QDir::homePath();
        QTest::newRow("below home") << "~/shelf" << QDir::homePath() + "/shelf";
        QTest::newRow("a name starting with ~") << books + "/~x" << books + "/~x";
    }

    void tildeStandsForTheHomeFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        // Making the folder first keeps the create question away, so the messages stay empty.
        QVERIFY(QDir().mkpath(folder));
        auto window = WindowWith({"a.azw"});
        window->OutputField()->setText(typed);
        window->OnConvertAll();
        QTRY_VERIFY(Idle(*window));
        QVERIFY(window->messages.isEmpty());
        // The field is rewritten with the expanded folder.
        QCOMPARE(window->OutputField()->text(), folder);
        // Home is shared by all rows and tests of the run, so the result is removed to keep a
        // later conversion from meeting it.
        QVERIFY(QFile::remove(folder + "/a.epub"));
    }

    void convertAllTakesEveryAcceptedRowAndClearsTheChecks()
    {
        auto window = WindowWith({"a.azw", "other.txt", "b.azw", "fail.azw"});
        // Rows 0 and 1 are checked to show that Convert All ignores the checks and clears them
        // afterwards.
        window->List()->SetCheck(0, true);
        window->List()->SetCheck(1, true);
        window->OnConvertAll();
        QTRY_VERIFY(Idle(*window));
        // other.txt gets no status and no result; fail.azw is Failed, with the converter's reason
        // as the status cell's tooltip.
        QCOMPARE(Statuses(*window->List()), (QStringList{"Finished", "", "Finished", "Failed"}));
        for (int row = 0; row < 4; ++row)
            QCOMPARE(window->List()->GetCheck(row), 0);
        QVERIFY(QFile::exists(out + "/a.epub"));
        QVERIFY(QFile::exists(out + "/b.epub"));
        QVERIFY(!QFile::exists(out + "/other.epub"));
        QCOMPARE(window->List()->item(3, CMyListCtrl::StatusColumn)->toolTip(), "mobi2html: the book is damaged");
        QVERIFY(window->messages.isEmpty());
        // The summary counts the batch's finished, failed and stopped rows; QTRY allows it to be
        // set after Idle first holds.
        QTRY_COMPARE(window->SummaryLine()->text(), "2 finished, 1 failed, 0 stopped");
    }

    void queuedRowsShowWaiting()
    {
        // wait.azw comes first and blocks until a stop, so the rows after it stay queued.
        auto window = WindowWith({"wait.azw", "a.azw", "other.txt", "b.azw"});
        QVERIFY(window->SummaryLine()->text().isEmpty());
        window->OnConvertAll();
        QTRY_COMPARE(window->List()->CellText(0, CMyListCtrl::StatusColumn), "Converting...");
        // Queued Kindle rows show Waiting, other.txt stays blank, and the summary stays empty
        // while the batch runs.
        QCOMPARE(Statuses(*window->List()), (QStringList{"Converting...", "Waiting", "", "Waiting"}));
        QVERIFY(window->SummaryLine()->text().isEmpty());
        // RequestStop asks no question; wait.azw and the two queued books all count as stopped.
        window->Engine().RequestStop();
        QTRY_VERIFY(Idle(*window));
        QCOMPARE(window->SummaryLine()->text(), "0 finished, 0 failed, 3 stopped");
    }

    void rowMenuOpensTheResultAndCopiesTheReason()
    {
        auto window = WindowWith({"a.azw", "fail.azw", "c.azw"});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Row 0 finishes, row 1 fails, and row 2 stays out of the batch.
        window->List()->SetCheck(0, true);
        window->List()->SetCheck(1, true);
        window->OnConvertSelected();
        QTRY_VERIFY(Idle(*window));

        UrlRecorder opened;
        QDesktopServices::setUrlHandler("file", &opened, "Open");
        // Builds the row's menu and maps each action's text, with its '&' marks removed, to
        // whether it is enabled.
        const auto menuOf = [&](int row) {
            QMenu menu;
            window->FillRowMenu(menu, row);
            QMap<QString, bool> enabled;
            for (QAction *action : menu.actions())
                enabled[action->text().remove('&')] = action->isEnabled();
            return enabled;
        };
        const QMap<QString, bool> finished{{"Open EPUB", true}, {"Show in Folder", true}, {"Copy Reason", false}};
        const QMap<QString, bool> failed{{"Open EPUB", false}, {"Show in Folder", false}, {"Copy Reason", true}};
        const QMap<QString, bool> notInTheBatch{{"Open EPUB", false}, {"Show in Folder", false}, {"Copy Reason", false}};
        QCOMPARE(menuOf(0), finished);
        QCOMPARE(menuOf(1), failed);
        QCOMPARE(menuOf(2), notInTheBatch);

        // Opening row 0 records a.epub and Show in Folder records out; opening the failed row 1
        // records nothing, so the third address comes from the double-click on row 0.
        window->OnOpenEpub(0);
        window->OnShowInFolder(0);
        window->OnOpenEpub(1);
        // A widget's double-click in Qt Test is the second click only.
        const QPoint onA = window->List()->visualItemRect(window->List()->item(0, CMyListCtrl::SizeColumn)).center();
        QTest::mouseClick(window->List()->viewport(), Qt::LeftButton, {}, onA);
        QTest::mouseDClick(window->List()->viewport(), Qt::LeftButton, {}, onA);
        QCOMPARE(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(out + "/a.epub"), QUrl::fromLocalFile(out),
                                           QUrl::fromLocalFile(out + "/a.epub")}));
        QDesktopServices::unsetUrlHandler("file");

        // The reason copied is the failed row's converter message.
        window->OnCopyReason(1);
        QCOMPARE(QGuiApplication::clipboard()->text(), "mobi2html: the book is damaged");

        // A result removed since is no longer offered.
        QVERIFY(QFile::remove(out + "/a.epub"));
        // With a.epub gone, row 0 offers the same menu as a row outside the batch.
        QCOMPARE(menuOf(0), notInTheBatch);
    }

    void convertSelectedTakesTheCheckedRowsOnly()
    {
        auto window = WindowWith({"a.azw", "other.txt", "b.azw", "c.azw"});
        // Row 1 is other.txt and row 2 is b.azw, so only b.azw is converted.
        for (int row : {1, 2})
            window->List()->SetCheck(row, true);
        window->OnConvertSelected();
        QTRY_VERIFY(Idle(*window));
        QCOMPARE(Statuses(*window->List()), (QStringList{"", "", "Finished", ""}));
        // Unlike Convert All, Convert Selected leaves the checks in place.
        QCOMPARE(window->List()->GetCheck(2), 1);
        QVERIFY(!QFile::exists(out + "/a.epub"));
        QVERIFY(QFile::exists(out + "/b.epub"));

        // The next batch starts with an empty Status column.
        window->List()->SetCheck(2, false);
        window->List()->SetCheck(3, true);
        window->OnConvertSelected();
        QTRY_VERIFY(Idle(*window));
        // The Finished that b.azw got in the previous batch is cleared.
        QCOMPARE(Statuses(*window->List()), (QStringList{"", "", "", "Finished"}));
    }

    void resultsBesideTheirSources()
    {
        auto window = WindowWith({"a.azw"});
        window->OnBesideSource();
        // Beside Source writes next to the source in books and nothing to out.
        window->OnConvertAll();
        QTRY_VERIFY(Idle(*window));
        QVERIFY(QFile::exists(books + "/a.epub"));
        QVERIFY(!QFile::exists(out + "/a.epub"));
    }

    void progressOfThreeFilesMovesInStepsOfFive()
    {
        auto window = WindowWith({"a.azw", "b.azw", "c.azw"});
        QList<int> positions;
        // Records every value the bar takes during the batch.
        connect(window->ProgressBar(), &QProgressBar::valueChanged, this, [&](int value) { positions << value; });
        window->OnConvertAll();
        // The bar reaches 100 while the converting layout is still shown, and it hides once the
        // window is idle.
        QTRY_COMPARE(window->ProgressBar()->value(), 100);
        QVERIFY(window->IsConvertingLayout());
        QTRY_VERIFY(Idle(*window));
        QList<int> expected;
        // Each file advances six stages of 5, so three files give 3 × 6 = 18 positions from 5 to
        // 90, then the finish sets 100.
        for (int position = 5; position <= 90; position += 5)
            expected << position;
        expected << 100;
        QCOMPARE(positions, expected);
        QVERIFY(window->ProgressBar()->isHidden());
    }

    void failedFileRestartsFromWhereItBegan()
    {
        auto window = WindowWith({"a.azw", "fail.azw", "b.azw"});
        QList<int> positions;
        connect(window->ProgressBar(), &QProgressBar::valueChanged, this, [&](int value) { positions << value; });
        window->OnConvertAll();
        QTRY_VERIFY(Idle(*window));
        // fail.azw takes no stage, so after a.azw ends at 30, the six steps of b.azw run from 35
        // to 60, starting where the failed file began, and the finish jumps to 100.
        QCOMPARE(positions, (QList<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 100}));
    }

    void overwriteQuestion()
    {
        QVERIFY(WriteBytes(out + "/a.epub", "old"));
        QVERIFY(WriteBytes(out + "/b.epub", "old"));
        auto window = WindowWith({"a.azw", "b.azw", "c.azw"});
        // Answers in order: No for a.epub, Yes for b.epub; c.epub does not exist, so it draws no
        // question.
        window->answers = {QMessageBox::No, QMessageBox::Yes};
        window->OnConvertAll();
        QTRY_VERIFY(Idle(*window));
        QCOMPARE(window->messages,
                 (QStringList{"'" + out + "/a.epub' already exists.\nDo you want to replace it?",
                              "'" + out + "/b.epub' already exists.\nDo you want to replace it?"}));
        // Declining to replace marks the row Stopped and leaves the old file as it was.
        QCOMPARE(Statuses(*window->List()), (QStringList{"Stopped", "Finished", "Finished"}));
        QCOMPARE(ReadBytes(out + "/a.epub"), QByteArray("old"));
        QCOMPARE(ReadBytes(out + "/b.epub"), QByteArray("converted"));
    }

    void decliningTheLastFileReturnsTheIdleLayout()
    {
        QVERIFY(WriteBytes(out + "/b.epub", "old"));
        auto window = WindowWith({"a.azw", "b.azw"});
        window->answers = {QMessageBox::No};
        QList<int> positions;
        connect(window->ProgressBar(), &QProgressBar::valueChanged, this, [&](int value) { positions << value; });
        window->OnConvertAll();
        QTRY_VERIFY(Idle(*window));
        QCOMPARE(Statuses(*window->List()), (QStringList{"Finished", "Stopped"}));
        // Each file is worth 50 (sub-steps of 8): the declined one moves the bar one step further.
        QCOMPARE(positions.last(), 98);
        // The batch ends on a declined file, and the bar is still hidden once the window is idle.
        QVERIFY(window->ProgressBar()->isHidden());
    }

    void stopAsksThenStops()
    {
        auto window = WindowWith({"a.azw", "wait.azw", "b.azw"});
        window->OnConvertAll();
        // a.azw has finished and wait.azw now blocks, so the stop question meets a running batch.
        QTRY_COMPARE(window->List()->CellText(1, CMyListCtrl::StatusColumn), "Converting...");

        // Answering No keeps the batch running.
        window->answers = {QMessageBox::No};
        window->OnStop();
        QCOMPARE(window->Engine().RunState(), EngineState::Running);

        // Closing while a batch runs is refused.
        QVERIFY(!window->close());
        QCOMPARE(window->messages.last(), "Operation is not supported.\nPlease stop the converting.");

        // No answer is queued, so this stop question gets Yes.
        window->OnStop();
        QTRY_VERIFY(Idle(*window));
        QCOMPARE(window->messages,
                 (QStringList{"Are you sure that you want to stop?",
                              "Operation is not supported.\nPlease stop the converting.",
                              "Are you sure that you want to stop?", "The converting stopped."}));
        // wait.azw and the queued b.azw both end Stopped; a.azw finished before the stop.
        QCOMPARE(Statuses(*window->List()), (QStringList{"Finished", "Stopped", "Stopped"}));
        // The converter's stop reason appears as the tooltip of the waiting row's File cell.
        QCOMPARE(window->List()->item(1, CMyListCtrl::FileColumn)->toolTip(), "the converting was stopped");
        QCOMPARE(window->SummaryLine()->text(), "1 finished, 0 failed, 2 stopped");
    }

    void closingWhileAStopIsOnItsWayWaitsForTheWorker()
    {
        auto window = WindowWith({"wait.azw"});
        window->show();
        window->OnConvertAll();
        // Waits until the batch has switched the layout, so the close below meets a running batch.
        QTRY_VERIFY(window->IsConvertingLayout());
        // RequestStop skips the question, so the only message is the stop notice.
        window->Engine().RequestStop();
        // Closing while the stop is on its way is not refused: the window hides once the worker
        // has ended.
        window->close();
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(window->messages, QStringList{"The converting stopped."});
        QCOMPARE(window->Engine().RunState(), EngineState::Stopped);
    }

    void layouts()
    {
        auto window = WindowWith({"a.azw"});
        // Controls that must be disabled while converting and enabled again afterwards.
        const QList<QWidget *> editing{window->Button("AddFiles"),
                                       window->Button("AddFolder"),
                                       window->Button("RemoveSelected"),
                                       window->Button("RemoveAll"),
                                       window->Button("Help"),
                                       window->BesideSourceRadio(),
                                       window->CustomFolderRadio()};

        // SetConvertingLayout is called directly, and no batch runs in this test.
        window->SetConvertingLayout(true);
        QVERIFY(window->Button("ConvertAll")->isHidden());
        QVERIFY(window->Button("ConvertSelected")->isHidden());
        QVERIFY(!window->Button("Stop")->isHidden());
        QVERIFY(!window->ProgressBar()->isHidden());
        for (QWidget *control : editing)
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(!window->OutputField()->isEnabled());
        QVERIFY(!window->BrowseButton()->isEnabled());
        // The output label stays enabled while its field and Browse are disabled.
        QVERIFY(window->OutputLabel()->isEnabled());

        window->SetConvertingLayout(false);
        QVERIFY(!window->Button("ConvertAll")->isHidden());
        QVERIFY(!window->Button("ConvertSelected")->isHidden());
        QVERIFY(window->Button("Stop")->isHidden());
        QVERIFY(window->ProgressBar()->isHidden());
        for (QWidget *control : editing)
            QVERIFY(control->isEnabled());
        QVERIFY(window->OutputField()->isEnabled());
        QVERIFY(window->BrowseButton()->isEnabled());

        // After a batch the field and Browse follow the output choice.
        window->OnBesideSource();
        QVERIFY(!window->OutputField()->isEnabled());
        // After a converting round trip with Beside Source chosen, the field and Browse stay
        // disabled instead of being enabled again.
        window->SetConvertingLayout(true);
        window->SetConvertingLayout(false);
        QVERIFY(!window->OutputField()->isEnabled());
        QVERIFY(!window->BrowseButton()->isEnabled());
        // Choosing a custom folder enables them again and unchecks Beside Source.
        window->OnCustomFolder();
        QVERIFY(window->OutputField()->isEnabled());
        QVERIFY(window->BrowseButton()->isEnabled());
        QVERIFY(!window->BesideSourceRadio()->isChecked());
    }

    void enterAndEscapeDoNotClose()
    {
        TestWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Neither Escape nor Return, on the window or in the output field, closes the dialog.
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::keyClick(&window, Qt::Key_Return);
        QTest::keyClick(window.OutputField(), Qt::Key_Return);
        QTest::keyClick(window.OutputField(), Qt::Key_Escape);
        QVERIFY(window.isVisible());
    }

    void removeCommands()
    {
        auto window = WindowWith({"a.azw", "b.azw", "c.azw"});
        window->List()->SetCheck(1, true);
        // Removes only the checked row 1.
        window->OnRemoveSelected();
        QCOMPARE(window->List()->rowCount(), 2);
        window->OnConvertAll();
        QTRY_VERIFY(Idle(*window));
        // Remove All after a batch empties both the list and the engine's items.
        window->OnRemoveAll();
        QCOMPARE(window->List()->rowCount(), 0);
        QCOMPARE(window->Engine().ItemCount(), 0);
    }
};

// Registers the class under the name WindowTest for the ui_tests command line.
QUILLFOLD_UI_TEST(WindowTest);
#include "WindowTest.moc"
