// The outline and document info pdfoutline adds to a printed PDF, checked on
// small PDFs made here the way Chromium writes them, and read back with qpdf.

#include "CoreTool.h"
#include "LinkDestinations.h"
#include "NamedDestinations.h"
#include "PageFacts.h"
#include "PrintedPdf.h"
#include "TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Where the printed PDF keeps its named destinations.
enum class DestinationStore
{
    Dictionary,      // /Root/Dests, as Chromium writes them
    NameTree,        // /Root/Names/Dests
    NameTreeOfDicts, // the same, each destination as the /D of a dictionary
};

// A destination of the printed PDF: its name, page (from 1) and top.
struct NamedTarget
{
    const char *name;
    int page;
    int top;
};

// The names are those Chromium gives the ids "one", "two", "c d", "é" and "日".
const NamedTarget printedTargets[] = {
    {"one", 1, 250}, {"two", 2, 200}, {"c%20d", 3, 150}, {"%C3%A9", 4, 100}, {"%E6%97%A5", 4, 50},
};

constexpr int pageHeight = 300;

QPDFObjectHandle NewPage(QPDF &pdf)
{
    // Each page is 200 by 300 points with an empty content stream. 300 is the top that leading
    // entries without a destination lead to, as in the X@1:300 row.
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 300] /Resources << >> >>");
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, ""));
    return pdf.makeIndirectObject(page);
}

QPDFObjectHandle Destination(QPDF &pdf, const NamedTarget &target)
{
    // An /XYZ array of page, left, top and zoom: left 6, the target's top, and zoom 0. Pages count
    // from 1, so page 4 is getAllPages()[3].
    return QPDFObjectHandle::newArray({pdf.getAllPages()[target.page - 1], QPDFObjectHandle::newName("/XYZ"),
                                       QPDFObjectHandle::newInteger(6), QPDFObjectHandle::newInteger(target.top),
                                       QPDFObjectHandle::newInteger(0)});
}

// Stores the five printedTargets in the chosen layout: either a /Dests dictionary keyed by name,
// or a /Names/Dests name tree whose values are the arrays themselves or dictionaries holding them
// under /D.
void AddDestinations(QPDF &pdf, DestinationStore store)
{
    if (store == DestinationStore::Dictionary) {
        QPDFObjectHandle dests = QPDFObjectHandle::newDictionary();
        for (const NamedTarget &target : printedTargets)
            dests.replaceKey(std::string("/") + target.name, Destination(pdf, target));
        pdf.getRoot().replaceKey("/Dests", pdf.makeIndirectObject(dests));
        return;
    }
    QPDFNameTreeObjectHelper tree = QPDFNameTreeObjectHelper::newEmpty(pdf);
    for (const NamedTarget &target : printedTargets) {
        QPDFObjectHandle value = Destination(pdf, target);
        if (store == DestinationStore::NameTreeOfDicts) {
            QPDFObjectHandle holder = QPDFObjectHandle::newDictionary();
            holder.replaceKey("/D", value);
            value = holder;
        }
        tree.insert(target.name, value);
    }
    QPDFObjectHandle names = QPDFObjectHandle::newDictionary();
    names.replaceKey("/Dests", tree.getObjectHandle());
    pdf.getRoot().replaceKey("/Names", names);
}

// Four empty pages, the destinations, and the document info Chromium writes.
void WritePrintedPdf(const std::string &path, DestinationStore store)
{
    QPDF pdf;
    pdf.emptyPDF();
    for (int i = 0; i < 4; ++i)
        pdf.addPage(NewPage(pdf), false);
    AddDestinations(pdf, store);
    // Document info as a print carries it, with a file-name title and printing times that AddFacts
    // must replace or drop, as the DocumentInfo test checks.
    pdf.getTrailer().replaceKey(
        "/Info", pdf.makeIndirectObject(QPDFObjectHandle::parse(
                     "<< /Title (page.html) /Creator (Chromium) /Producer (Skia/PDF m156) "
                     "/CreationDate (D:20261215160911+00'00') /ModDate (D:20261215160911+00'00') >>")));
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
}

// Runs Open, AddFacts and Save in turn, stopping at the first non-empty error and returning it. An
// empty result means every step succeeded.
std::string Finish(const std::string &printed, const PageFacts &facts, const std::string &output)
{
    PrintedPdf pdf;
    std::string error = pdf.Open(printed);
    if (error.empty())
        error = pdf.AddFacts(facts);
    if (error.empty())
        error = pdf.Save(output);
    return error;
}

// Finds the position from 1 of a page object by comparing object and generation numbers. Gives 0
// when the object is no page of the document.
int PageNumber(QPDF &pdf, QPDFObjectHandle page)
{
    const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].getObjGen() == page.getObjGen())
            return int(i) + 1;
    }
    return 0;
}

// Reads an outline back as text, "Title@page:top" per item and its children in
// parentheses, and checks on the way that every link of the tree agrees with
// the others.
class OutlineReader
{
public:
    explicit OutlineReader(QPDF &pdf)
        : pdf(pdf)
    {
    }

    // Returns an empty string when there is no /Outlines, as the no-contents row expects. Failed
    // EXPECTs inside the reader count against the calling test.
    std::string Read()
    {
        QPDFObjectHandle outlines = pdf.getRoot().getKey("/Outlines");
        if (outlines.isNull())
            return {};
        EXPECT_EQ(outlines.getKey("/Type").getName(), "/Outlines");
        int descendants = 0;
        const std::string text = Children(outlines, descendants);
        // The root count covers all items at any depth; for the nested row A(B C) D it is 4.
        EXPECT_EQ(outlines.getKey("/Count").getIntValueAsInt(), descendants) << "the outline's count";
        return text;
    }

private:
    // Walks the siblings from /First along /Next, checking each item's /Parent and its /Prev. The
    // first item's /Prev must be missing, like the null handle previous starts as. /Last must then
    // name the final item.
    std::string Children(QPDFObjectHandle parent, int &descendants)
    {
        std::string text;
        QPDFObjectHandle previous = QPDFObjectHandle::newNull();
        for (QPDFObjectHandle item = parent.getKey("/First"); !item.isNull(); item = item.getKey("/Next")) {
            const std::string title = item.getKey("/Title").getUTF8Value();
            EXPECT_EQ(item.getKey("/Parent").getObjGen(), parent.getObjGen()) << title;
            EXPECT_EQ(item.getKey("/Prev").getObjGen(), previous.getObjGen()) << title;
            text += (text.empty() ? "" : " ") + Item(item, descendants);
            previous = item;
        }
        EXPECT_EQ(parent.getKey("/Last").getObjGen(), previous.getObjGen());
        return text;
    }

    std::string Item(QPDFObjectHandle item, int &descendants)
    {
        QPDFObjectHandle destination = item.getKey("/Dest");
        // Gives label, page and the top, which is index 3 of the /XYZ array; for example, A@1:250.
        std::string text = item.getKey("/Title").getUTF8Value() + '@'
                           + std::to_string(PageNumber(pdf, destination.getArrayItem(0))) + ':'
                           + std::to_string(int(destination.getArrayItem(3).getNumericValue()));
        int own = 0;
        const std::string children = Children(item, own);
        // Children appear in parentheses only when there are any; for example, A@1:250(B@2:200).
        if (own > 0) {
            text += '(' + children + ')';
            // Every item is open: its count is that of all items below it.
            EXPECT_EQ(item.getKey("/Count").getIntValueAsInt(), own) << text;
        } else {
            EXPECT_FALSE(item.hasKey("/Count")) << text;
        }
        // Adds the item itself and everything below it to the parent's total.
        descendants += 1 + own;
        return text;
    }

    // A reference, so the reader must not outlive the QPDF it reads.
    QPDF &pdf;
};

// One row: the contents to add, and the text OutlineReader must give back.
struct OutlineCase
{
    const char *name;
    std::vector<PageFacts::Entry> contents;
    const char *outline;
};

std::string StoreName(const ::testing::TestParamInfo<DestinationStore> &info)
{
    // Indexed by the enum's value, so this order must follow the enum's.
    static const char *const names[] = {"Dictionary", "NameTree", "NameTreeOfDicts"};
    return names[int(info.param)];
}

// Runs every outline row once for each way of storing destinations.
class PdfOutline : public ::testing::TestWithParam<DestinationStore>
{
protected:
    std::string Path(const char *name) const { return folder.filePath(QString::fromUtf8(name)).toStdString(); }

    QTemporaryDir folder;
};

// Marks a key missing from the document info, so an empty value cannot pass for a missing one.
constexpr char absent[] = "(absent)";

std::string InfoText(QPDFObjectHandle info, const std::string &key)
{
    return info.hasKey(key) ? info.getKey(key).getUTF8Value() : absent;
}

} // namespace

TEST_P(PdfOutline, ItemsNestByLevelAndLeadToTheirTargets)
{
    // An entry nests under the closest earlier entry of lower level, so after A at level 1, both B
    // at 3 and C at 2 become A's children. An entry whose target has no destination (hidden,
    // missing or empty) leads where the entry just before it in reading order leads, or to the
    // first page's top at 300 when none comes before.
    const OutlineCase cases[] = {
        {"flat", {{1, "one", "A"}, {1, "two", "B"}, {1, "c d", "C"}}, "A@1:250 B@2:200 C@3:150"},
        {"nested", {{1, "one", "A"}, {2, "two", "B"}, {2, "c d", "C"}, {1, "é", "D"}}, "A@1:250(B@2:200 C@3:150) D@4:100"},
        {"two levels back up at once",
         {{1, "one", "A"}, {2, "two", "B"}, {3, "c d", "C"}, {1, "é", "D"}},
         "A@1:250(B@2:200(C@3:150)) D@4:100"},
        {"a jump of two levels nests under the entry before",
         {{1, "one", "A"}, {3, "two", "B"}, {2, "c d", "C"}, {3, "é", "D"}},
         "A@1:250(B@2:200 C@3:150(D@4:100))"},
        {"first entry below the top", {{2, "one", "A"}, {1, "two", "B"}, {2, "c d", "C"}}, "A@1:250 B@2:200(C@3:150)"},
        {"a target without destination leads where the entry before does",
         {{1, "one", "A"}, {2, "hidden", "X"}, {1, "two", "B"}, {1, "missing", "Y"}, {1, "", "Z"}},
         "A@1:250(X@1:250) B@2:200 Y@2:200 Z@2:200"},
        {"the entry before in reading order, not in nesting",
         {{1, "one", "A"}, {2, "c d", "B"}, {1, "hidden", "X"}},
         "A@1:250(B@3:150) X@3:150"},
        {"first entries without destination lead to the first page's top",
         {{1, "hidden", "X"}, {2, "missing", "Y"}, {1, "two", "B"}},
         "X@1:300(Y@1:300) B@2:200"},
        {"unicode labels and ids",
         {{1, "é", "Příběh první"}, {1, "日", "星の本 🌙"}, {1, "c d", "Tom & \"Jerry\" <3> (x) \\"}},
         "Příběh první@4:100 星の本 🌙@4:50 Tom & \"Jerry\" <3> (x) \\@3:150"},
        {"no contents", {}, ""},
    };
    const std::string printed = Path("printed.pdf");
    // One printed PDF serves every row; each row reads it and writes book.pdf anew.
    WritePrintedPdf(printed, GetParam());
    for (const OutlineCase &c : cases) {
        SCOPED_TRACE(c.name);
        PageFacts facts;
        facts.contents = c.contents;
        const std::string output = Path("book.pdf");
        // An error from any step stops the remaining rows as well.
        ASSERT_EQ(Finish(printed, facts, output), "");

        QPDF pdf;
        // The written file is read back with a fresh QPDF, so only what was saved is checked.
        pdf.processFile(output.c_str());
        EXPECT_EQ(OutlineReader(pdf).Read(), c.outline);
        // The named destinations stay for the page's own links.
        EXPECT_FALSE(NamedDestinations(pdf).Find("c d").isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, PdfOutline,
                         ::testing::Values(DestinationStore::Dictionary, DestinationStore::NameTree,
                                           DestinationStore::NameTreeOfDicts),
                         StoreName);

// Chromium names the destination of an element by its id as it stands in the
// fragment of a link's URL; each row was seen in PDFs Chromium 156 printed.
TEST(NamedDestinations, AnIdIsNamedAsTheFragmentOfALink)
{
    const struct
    {
        std::string id;
        std::string name;
    } cases[] = {
        {"plain-id_1.2", "plain-id_1.2"},
        {"a b", "a%20b"},
        {"é/ü", "%C3%A9/%C3%BC"},
        {"日本", "%E6%97%A5%E6%9C%AC"},
        {"x%41y", "x%41y"},
        {"50%", "50%"},
        {"q\"'<>&", "q%22'%3C%3E&"},
        {"h#h", "h#h"},
        {"(p)[q]{r}/s", "(p)[q]{r}/s"},
        {"back`tick", "back%60tick"},
        {"del\x7Fx", "del%7Fx"},
        {"ctl\x01x", "ctl%01x"},
        {"  lead", "%20%20lead"},
        {"trail ", "trail"},
        {"tab\tx", "tabx"},
        {"a\nb\r", "ab"},
    };
    // The rows show spaces, quotes, angle brackets, backtick and control bytes percent-encoded,
    // and non-ASCII letters encoded byte by byte as UTF-8. '%', '#', '&' and brackets stay as they
    // are. Leading spaces are encoded, a trailing one is dropped, and tabs and line breaks are
    // removed.
    for (const auto &c : cases)
        EXPECT_EQ(NamedDestinations::NameOf(c.id), c.name) << c.id;
}

// Built in memory: the qpdf that would write it as a file is the one that
// cannot write a "#" inside a name.
TEST(LinkDestinations, LinksToANameWithAHashLeadToTheDestinationItself)
{
    QPDF pdf;
    pdf.emptyPDF();
    for (int i = 0; i < 2; ++i)
        pdf.addPage(NewPage(pdf), false);
    // In PDF syntax #23 inside a name stands for '#', so the links' /a#2341 parses to the same
    // name as the key a#41.
    pdf.getRoot().replaceKey("/Dests", QPDFObjectHandle::parse("<< >>"));
    QPDFObjectHandle dests = pdf.getRoot().getKey("/Dests");
    dests.replaceKey("/a#41", Destination(pdf, {"a#41", 2, 100}));
    dests.replaceKey("/plain", Destination(pdf, {"plain", 2, 200}));
    QPDFObjectHandle annots = QPDFObjectHandle::parse("[ << /Type /Annot /Subtype /Link /Dest /a#2341 >>"
                                                      "  << /Type /Annot /Subtype /Link /A << /S /GoTo /D /a#2341 >> >>"
                                                      "  << /Type /Annot /Subtype /Link /Dest /plain >> ]");
    QPDFObjectHandle firstPage = pdf.getAllPages().front();
    firstPage.replaceKey("/Annots", annots);

    // Afterwards, links to the name with '#' must hold the destination array itself, both as /Dest
    // and as a GoTo action's /D. That name must be gone from /Dests, while the plain link and its
    // key stay.
    LinkDestinations::PinHashNames(pdf, NamedDestinations(pdf));

    // A name prints as itself, and a destination array as page:top; for example, 2:100.
    const auto describe = [&pdf](QPDFObjectHandle destination) {
        if (destination.isName())
            return destination.getName();
        return std::to_string(PageNumber(pdf, destination.getArrayItem(0))) + ':'
               + std::to_string(destination.getArrayItem(3).getIntValueAsInt());
    };
    EXPECT_EQ(describe(annots.getArrayItem(0).getKey("/Dest")), "2:100");
    EXPECT_EQ(describe(annots.getArrayItem(1).getKey("/A").getKey("/D")), "2:100");
    EXPECT_EQ(describe(annots.getArrayItem(2).getKey("/Dest")), "/plain");
    EXPECT_EQ(dests.getKeys(), std::set<std::string>({"/plain"}));
}

// The rows show that YYYY, YYYY-MM and YYYY-MM-DD become D:YYYY, D:YYYYMM and D:YYYYMMDD; for
// example, 2018-04-02 gives D:20180402. Any other form, including a time, slashes, a two-digit
// year, single-digit parts or a trailing dash, gives no /CreationDate, and /ModDate never remains.
TEST(DocumentInfo, HoldsTheBooksFactsAndNoTimeOfPrinting)
{
    const struct
    {
        const char *title;
        const char *author;
        const char *date;
        const char *creationDate; // null: none at all
    } cases[] = {
        {"Tom & \"Jerry\"", "A & B", "2018-04-02", "D:20180402"},
        {"Čtení 🌙", "Zoë Brontë & Søn", "2018-04", "D:201804"},
        {"T", "A", "2018", "D:2018"},
        {"T", "A", "", nullptr},
        {"T", "A", "18-04-02", nullptr},
        {"T", "A", "2018-4-2", nullptr},
        {"T", "A", "2018-04-02T10:00", nullptr},
        {"T", "A", "2018/04/02", nullptr},
        {"T", "A", "2018-", nullptr},
        // No title or author in the page: none in the PDF either, rather than
        // the file name Chromium puts there.
        {"", "", "", nullptr},
    };
    QTemporaryDir folder;
    const std::string printed = folder.filePath(QStringLiteral("printed.pdf")).toStdString();
    const std::string output = folder.filePath(QStringLiteral("book.pdf")).toStdString();
    WritePrintedPdf(printed, DestinationStore::Dictionary);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.title) + " | " + c.date);
        PageFacts facts;
        facts.title = c.title;
        facts.author = c.author;
        facts.date = c.date;
        ASSERT_EQ(Finish(printed, facts, output), "");

        QPDF pdf;
        pdf.processFile(output.c_str());
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        // An empty fact must leave no key at all, so the file-name title of the print is removed
        // as well.
        EXPECT_EQ(InfoText(info, "/Title"), *c.title ? c.title : absent);
        EXPECT_EQ(InfoText(info, "/Author"), *c.author ? c.author : absent);
        EXPECT_EQ(InfoText(info, "/CreationDate"), c.creationDate ? c.creationDate : absent);
        EXPECT_EQ(InfoText(info, "/ModDate"), absent);
    }
}

// The tool as the renderer calls it: one line on failure, and the output is
// either the whole new PDF or what it was before.
TEST(PdfOutlineTool, AFailedRunSaysWhyAndLeavesTheOutputAlone)
{
    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("page.html"));
    const QString printed = folder.filePath(QStringLiteral("printed.pdf"));
    const QString broken = folder.filePath(QStringLiteral("broken.pdf"));
    const QString output = folder.filePath(QStringLiteral("book.pdf"));
    WritePrintedPdf(printed.toStdString(), DestinationStore::Dictionary);
    ASSERT_TRUE(WriteBytes(page, "<html><head><title>T</title></head><body></body></html>"));
    ASSERT_TRUE(WriteBytes(broken, "%PDF-1.4\nnot really\n"));

    // A folder where the output should go: the new PDF is written beside it
    // and cannot take its place.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken.pdf")));

    const struct
    {
        const char *page;
        const char *printed;
        const char *output;
        const char *failure; // what went wrong with which of the three files
        const char *file;
        const char *reason;
    } cases[] = {
        {"missing.html", "printed.pdf", "book.pdf", "cannot read", "missing.html", "No such file or directory\n"},
        {"page.html", "missing.pdf", "book.pdf", "cannot read", "missing.pdf", "No such file or directory\n"},
        {"page.html", "broken.pdf", "book.pdf", "cannot read", "broken.pdf", ""},
        {"page.html", "printed.pdf", "no/folder/book.pdf", "cannot write", "no/folder/book.pdf", "No such file or directory\n"},
        {"page.html", "printed.pdf", "taken.pdf", "cannot write", "taken.pdf", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.page) + ' ' + c.printed + ' ' + c.output);
        // The output is reset before each row, so each row can show that a failed run left it
        // untouched.
        ASSERT_TRUE(WriteBytes(output, "before"));

        const QStringList arguments = {folder.filePath(QString::fromUtf8(c.page)), folder.filePath(QString::fromUtf8(c.printed)),
                                       folder.filePath(QString::fromUtf8(c.output))};
        const CoreToolRun run = RunCoreTool(QStringLiteral("pdfoutline"), arguments);
        EXPECT_EQ(run.exitCode, 1);
        // The message is the tool's name, the failure, the full path and the reason with its
        // newline. Where the reason column is empty, StartsWith only compares up to the colon and
        // space, so any reason may follow.
        const QString message = QStringLiteral("pdfoutline: %1 %2: %3")
                                    .arg(QString::fromUtf8(c.failure), folder.filePath(QString::fromUtf8(c.file)),
                                         QString::fromUtf8(c.reason));
        EXPECT_THAT(run.err.toStdString(), StartsWith(message.toStdString()));
        // Exactly one newline: the whole failure is one line.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_EQ(ReadUtf8(output), QStringLiteral("before"));
        // No file may remain beside the output: the folder holds exactly the four files made here.
        // taken.pdf is a folder, so QDir::Files leaves it out.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
                  QStringList({QStringLiteral("book.pdf"), QStringLiteral("broken.pdf"), QStringLiteral("page.html"),
                               QStringLiteral("printed.pdf")}));
    }

    // After the failures, a good run must succeed silently and replace "before" with a PDF.
    const CoreToolRun good = RunCoreTool(QStringLiteral("pdfoutline"), {page, printed, output});
    EXPECT_EQ(good.exitCode, 0) << good.err.constData();
    EXPECT_TRUE(good.err.isEmpty()) << good.err.constData();
    EXPECT_THAT(ReadUtf8(output).left(8).toStdString(), StartsWith("%PDF-"));
    // Two arguments instead of three must give exit code 2.
    EXPECT_EQ(RunCoreTool(QStringLiteral("pdfoutline"), {page, printed}).exitCode, 2);
}
