// The whole program from the window: fixture books added through the window's
// own commands, converted by the real engine and its converter tools.
#include "TestFiles.h"
#include "UiTest.h"
#include "engine/KindleEpubEng.h"
#include "ui/CLeafbindDlg.h"
#include "ui/CMyListCtrl.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QUILLFOLD_TEST_DATA is a string literal joined with "/books" at compile time.
const QString kBooks = QStringLiteral(QUILLFOLD_TEST_DATA "/books");

// The window with its message boxes recorded instead of shown.
class QuietWindow : public CLeafbindDlg
{
public:
    QStringList messages;

protected:
    // Records the text and answers Ok, so no modal box stops the test; the test then requires that
    // no message was raised at all.
    QMessageBox::StandardButton ShowMessage(const QString &text, QMessageBox::StandardButtons) override
    {
        messages << text;
        return QMessageBox::Ok;
    }
};

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void convertAllTurnsAFixtureBookIntoAnEpub()
    {
        QTemporaryDir out;
        QuietWindow window;
        window.show();
        window.OutputField()->setText(out.path());
        // A good fixture and a truncated one, so a single run shows both a success and a failure.
        window.AddFiles({kBooks + "/text.azw", kBooks + "/truncated.azw"});
        QCOMPARE(window.List()->rowCount(), 2);

        window.OnConvertAll();
        // Both conditions are needed before the rows are read: the engine must have finished, and
        // the window must have left its converting layout. The wait can last up to 240 s for the
        // real tools.
        QTRY_VERIFY_WITH_TIMEOUT(window.Engine().RunState() == EngineState::Finished && !window.IsConvertingLayout(),
                                 240000);

        QCOMPARE(window.List()->CellText(0, CMyListCtrl::StatusColumn), "Finished");
        // 58 bytes cover a stored mimetype entry's local header, name and content, which then sit
        // next to each other.
        const QByteArray head = ReadBytes(out.filePath("text.epub")).left(58);
        QVERIFY(head.startsWith("PK\x03\x04"));
        QVERIFY(head.contains("mimetypeapplication/epub+zip"));

        // The failed row carries a reason tooltip and leaves no output file behind.
        QCOMPARE(window.List()->CellText(1, CMyListCtrl::StatusColumn), "Failed");
        QVERIFY(!window.List()->item(1, CMyListCtrl::StatusColumn)->toolTip().isEmpty());
        QVERIFY(!QFile::exists(out.filePath("truncated.epub")));
        QVERIFY(window.messages.isEmpty());
    }
};

QUILLFOLD_UI_TEST(EndToEndTest);
#include "EndToEndTest.moc"
