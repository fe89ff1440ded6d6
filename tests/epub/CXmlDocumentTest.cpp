/*
 * Exercises CXmlDocument and its XmlNodePtr handles through files in a temporary folder. Each test
 * writes XML text, loads it, edits nodes, saves, and compares a compacted form of the saved file,
 * so layout whitespace does not count. The fixture keeps one document for the whole test, so every
 * Load replaces the tree held before, and a successful Save to a new path makes that path the
 * document's own. Lookups, creations and edits given a missing node or an unwritable name answer
 * with empty nodes or false, and the tests check that the saved output is then unchanged. Load and
 * Save failures come back as Error values carrying a code and the path.
 */
#include "epub/CXmlDocument.h"

#include "ErrorPrinter.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using Orvex::CXmlDocument;
using Orvex::XmlNodePtr;

namespace {

class CXmlDocumentTest : public testing::Test
{
protected:
    QString Path(const QString &name) const { return folder.filePath(name); }

    // Loads the XML text through a file, as the writers do.
    Error LoadText(const QByteArray &xml)
    {
        // The write is checked non-fatally, so even after a failed write Load still runs and its
        // Error is returned for the test to assert on.
        EXPECT_TRUE(WriteBytes(Path("in.xml"), xml));
        return document.Load(Path("in.xml"));
    }

    // The save is expected to succeed, and it also makes out.xml the document's path, as the
    // Create test shows for nav.ncx.
    std::string SavedXml()
    {
        EXPECT_EQ(document.Save(Path("out.xml")), Error());
        return CompactXml(Path("out.xml"));
    }

    QTemporaryDir folder;
    CXmlDocument document;
};

// One lookup case: the local name to find, the XML placed inside metadata, and the metadata
// content expected once the found element's text is set to X.
struct LookupCase
{
    const char *name;
    const char *metadata;
    const char *expected;
};

TEST_F(CXmlDocumentTest, GetChildFindsTheFirstChildByLocalNameWhateverItsPrefix)
{
    // Matching is by local name only. A dc prefix, a prefix declared on the element itself and no
    // prefix all match, while subtitle does not. In the third case both title and dc:title match,
    // and only the first, title, changes from A to X.
    const LookupCase cases[] = {
        {"title", "<dc:title>A</dc:title>", "<dc:title>X</dc:title>"},
        {"title", "<t:title xmlns:t=\"urn:other\">A</t:title>", "<t:title xmlns:t=\"urn:other\">X</t:title>"},
        {"title", "<title>A</title><dc:title>B</dc:title>", "<title>X</title><dc:title>B</dc:title>"},
        {"title", "<subtitle>A</subtitle><dc:title>B</dc:title>", "<subtitle>A</subtitle><dc:title>X</dc:title>"},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.metadata);
        // Each iteration reloads in.xml into the same document, dropping the tree of the previous
        // case.
        ASSERT_EQ(LoadText(QByteArray("<package xmlns:dc=\"urn:dc\"><metadata>") + c.metadata + "</metadata></package>"), Error());
        EXPECT_TRUE(document.GetRoot()->GetChild("metadata", false)->GetChild(c.name, false)->SetText("X"));
        EXPECT_EQ(SavedXml(), std::string("<package xmlns:dc=\"urn:dc\"><metadata>") + c.expected + "</metadata></package>");
    }
}

TEST_F(CXmlDocumentTest, InsertSiblingAfterKeepsThePrefixAndTheOrder)
{
    // The inserted sibling borrows the prefix of the element it follows: dc:title gives
    // dc:subject, title gives subject, and t:title gives t:subject. It lands right after that
    // element and before later siblings such as dc:date.
    const LookupCase cases[] = {
        {"subject", "<dc:title>A</dc:title><dc:date/>", "<dc:title>A</dc:title><dc:subject>X</dc:subject><dc:date/>"},
        {"subject", "<title>A</title>", "<title>A</title><subject>X</subject>"},
        {"subject", "<t:title xmlns:t=\"urn:other\">A</t:title>",
         "<t:title xmlns:t=\"urn:other\">A</t:title><t:subject>X</t:subject>"},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.metadata);
        ASSERT_EQ(LoadText(QByteArray("<package xmlns:dc=\"urn:dc\"><metadata>") + c.metadata + "</metadata></package>"), Error());
        const XmlNodePtr title = document.GetRoot()->GetChild("metadata", false)->GetChild("title", false);
        EXPECT_TRUE(title->InsertSiblingAfter(c.name)->SetText("X"));
        EXPECT_EQ(SavedXml(), std::string("<package xmlns:dc=\"urn:dc\"><metadata>") + c.expected + "</metadata></package>");
    }
    const XmlNodePtr title = document.GetRoot()->GetChild("metadata", false)->GetChild("title", false);
    // A name that already carries a prefix, or one starting with a digit, is refused with an empty
    // node, as is any insertion after a missing node.
    EXPECT_TRUE(title->InsertSiblingAfter("dc:subject")->IsEmpty());
    EXPECT_TRUE(title->InsertSiblingAfter("1st")->IsEmpty());
    EXPECT_TRUE(document.GetRoot()->GetChild("missing", false)->InsertSiblingAfter("subject")->IsEmpty());
}

TEST_F(CXmlDocumentTest, NamesThatCannotBeWrittenGiveEmptyNodes)
{
    ASSERT_EQ(LoadText("<root><a/></root>"), Error());
    const XmlNodePtr root = document.GetRoot();
    // Empty, quoted, path-like, spaced, digit-led and markup names are refused alike by lookup
    // with creation, by element creation and by attribute setting.
    for (const char *name : {"", "it's", "a']|//*['", "a b", "1a", "<a>"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(root->GetChild(name, true)->IsEmpty());
        EXPECT_TRUE(document.CreateElement(name, {})->IsEmpty());
        EXPECT_FALSE(root->SetAttribute(name, "v"));
    }
    EXPECT_EQ(SavedXml(), "<root><a/></root>");
}

TEST_F(CXmlDocumentTest, GetChildCreatesOneElementOnMissAndFindsItAfterwards)
{
    ASSERT_EQ(LoadText("<root><a/></root>"), Error());
    const XmlNodePtr root = document.GetRoot();
    // The second call finds the b made by the first, so its SetAttribute replaces n instead of
    // adding a second b; the file ends with one b whose n is 2.
    root->GetChild("b", true)->SetAttribute("n", 1);
    root->GetChild("b", true)->SetAttribute("n", 2);
    EXPECT_EQ(SavedXml(), "<root><a/><b n=\"2\"/></root>");
}

TEST_F(CXmlDocumentTest, EmptyNodeAcceptsEveryOperationAndDoesNothing)
{
    ASSERT_EQ(LoadText("<root><a/></root>"), Error());
    // A miss with create off returns an empty node rather than a null pointer, so the calls below
    // can be chained on it.
    const XmlNodePtr missing = document.GetRoot()->GetChild("b", false);
    EXPECT_TRUE(missing->IsEmpty());
    EXPECT_FALSE(missing->SetText("x"));
    EXPECT_FALSE(missing->SetAttribute("k", "v"));
    // Even with create on, a child of an empty node stays empty. Appending to an empty node,
    // detaching one, appending one to the root, or appending nullptr all change nothing.
    EXPECT_TRUE(missing->GetChild("c", true)->IsEmpty());
    missing->AppendChild(document.CreateElement("c", {}));
    missing->Detach();
    document.GetRoot()->AppendChild(missing);
    document.GetRoot()->AppendChild(nullptr);
    EXPECT_EQ(SavedXml(), "<root><a/></root>");

    // A document that was never loaded or created has an empty root and cannot create elements,
    // and saving it fails with WriteFailed and the requested path.
    CXmlDocument none;
    EXPECT_TRUE(none.GetRoot()->IsEmpty());
    EXPECT_TRUE(none.CreateElement("a", {})->IsEmpty());
    EXPECT_EQ(none.Save(Path("none.xml")), Error(ErrorCode::WriteFailed, Path("none.xml")));
}

TEST_F(CXmlDocumentTest, SetAttributeReplacesByQualifiedNameAndAppendsNewOnes)
{
    ASSERT_EQ(LoadText("<package xmlns:opf=\"urn:opf\"><creator opf:file-as=\"old\" role=\"aut\"/></package>"), Error());
    const XmlNodePtr creator = document.GetRoot()->GetChild("creator", false);
    EXPECT_TRUE(creator->SetAttribute("role", "first"));
    EXPECT_TRUE(creator->SetAttribute("role", "second"));
    // Unprefixed file-as is a different qualified name from opf:file-as, so it is appended at the
    // end; with prefix opf, the next call replaces opf:file-as where it stands.
    EXPECT_TRUE(creator->SetAttribute("file-as", "plain"));
    EXPECT_TRUE(creator->SetAttribute("file-as", "new", "opf", "urn:opf"));
    // The xml prefix has no declaration in the file, so the saved output carries xmlns:xml
    // appended just before xml:lang.
    EXPECT_TRUE(creator->SetAttribute("lang", "en", "xml", "urn:xml"));
    EXPECT_EQ(SavedXml(), "<package xmlns:opf=\"urn:opf\"><creator opf:file-as=\"new\" role=\"second\" "
                          "file-as=\"plain\" xmlns:xml=\"urn:xml\" xml:lang=\"en\"/></package>");
}

TEST_F(CXmlDocumentTest, SetTextReplacesChildElementsAndIsEscaped)
{
    ASSERT_EQ(LoadText("<root><a>one<b/>two<c><d/></c></a></root>"), Error());
    // SetText drops the mixed text together with b and c and c's subtree. & and < are escaped,
    // quotes stay as they are, and the control byte is left out of the saved text.
    EXPECT_TRUE(document.GetRoot()->GetChild("a", false)->SetText("Tom & \"Jerry\" <3\x01"));
    EXPECT_EQ(SavedXml(), "<root><a>Tom &amp; \"Jerry\" &lt;3</a></root>");
    ASSERT_EQ(document.Load(Path("out.xml")), Error());
    EXPECT_TRUE(document.GetRoot()->GetChild("a", false)->SetText(""));
    EXPECT_EQ(SavedXml(), "<root><a/></root>");
}

TEST_F(CXmlDocumentTest, CreatedDocumentDeclaresOnlyTheRootNamespace)
{
    // Create makes the namespace the root's default; children created with an empty namespace get
    // no declaration of their own.
    ASSERT_TRUE(document.Create("ncx", "http://www.daisy.org/z3986/2005/ncx/"));
    const XmlNodePtr head = document.CreateElement("head", {});
    document.GetRoot()->AppendChild(head);
    head->GetChild("meta", true)->SetAttribute("name", QString::fromUtf8("Été"));
    // A created document has no path yet, so a bare Save fails with WriteFailed and an empty path.
    EXPECT_EQ(document.Save(), Error(ErrorCode::WriteFailed, QString()));
    ASSERT_EQ(document.Save(Path("nav.ncx")), Error());
    EXPECT_EQ(document.Path(), Path("nav.ncx"));

    const QByteArray bytes = ReadBytes(Path("nav.ncx"));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\"?>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("name=\"\xC3\x89t\xC3\xA9\"")) << "written as UTF-8";
    EXPECT_FALSE(bytes.contains("xmlns=\"\""));
    EXPECT_EQ(CompactXml(Path("nav.ncx")),
              "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><head><meta name=\"\xC3\x89t\xC3\xA9\"/></head></ncx>");
}

TEST_F(CXmlDocumentTest, UnattachedElementsAreNotWrittenAndKeepTheirSubtreeWhenAttached)
{
    ASSERT_TRUE(document.Create("root", {}));
    // CreateElement gives an element owned by the document but outside its tree, so neither item,
    // with its label, nor stray is saved until it is attached.
    const XmlNodePtr item = document.CreateElement("item", {});
    const XmlNodePtr label = item->GetChild("label", true);
    document.CreateElement("stray", {});
    EXPECT_EQ(SavedXml(), "<root/>");

    document.GetRoot()->AppendChild(item);
    // The label handle taken before attaching still points into item's subtree, so text set now
    // shows up in the saved tree.
    EXPECT_TRUE(label->SetText("kept"));
    EXPECT_EQ(SavedXml(), "<root><item><label>kept</label></item></root>");

    item->Detach();
    EXPECT_EQ(SavedXml(), "<root/>");
}

// A file that is a link to /dev/full takes its opening and refuses its bytes.
TEST_F(CXmlDocumentTest, SaveFailureReachesTheCallerAndKeepsThePath)
{
    ASSERT_EQ(LoadText("<root><a/></root>"), Error());
    ASSERT_TRUE(QFile::link("/dev/full", Path("full.xml")));
    // Opening succeeds, so the failure comes from writing the bytes and is reported as DiskFull
    // rather than WriteFailed.
    EXPECT_EQ(document.Save(Path("full.xml")), Error(ErrorCode::DiskFull, Path("full.xml")));
    EXPECT_EQ(document.Path(), Path("in.xml"));
    // QFile::exists follows the link, and its target exists, so this passes only if the failed
    // save removed the link itself.
    EXPECT_FALSE(QFile::exists(Path("full.xml")));
}

TEST_F(CXmlDocumentTest, LoadFailuresAreReportedWithoutThrowing)
{
    // A missing file gives FileMissing and leaves the document with no root and no path.
    EXPECT_EQ(document.Load(Path("missing.xml")), Error(ErrorCode::FileMissing, Path("missing.xml")));
    EXPECT_TRUE(document.GetRoot()->IsEmpty());
    EXPECT_TRUE(document.Path().isEmpty());

    // Unparsable text gives BadXml and an empty root, but unlike the missing file, the path is
    // kept.
    EXPECT_EQ(LoadText("<root><unclosed></root>"), Error(ErrorCode::BadXml, Path("in.xml")));
    EXPECT_TRUE(document.GetRoot()->IsEmpty());
    EXPECT_EQ(document.Path(), Path("in.xml"));
}

TEST_F(CXmlDocumentTest, LoadDropsLayoutWhitespaceAndNeverResolvesExternalEntities)
{
    ASSERT_TRUE(WriteBytes(Path("secret.txt"), "SECRET"));
    // The internal DOCTYPE declares an external entity naming the secret file, and newlines and
    // indentation separate the elements.
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [<!ENTITY e SYSTEM \"file://"
                           + Path("secret.txt").toUtf8() + "\">]>\n<root>\n  <a>&e;</a>\n  <b> x </b>\n</root>\n";
    ASSERT_EQ(LoadText(xml), Error());
    // A bare Save writes back to in.xml, the path of the last load.
    EXPECT_EQ(document.Save(), Error());
    const QByteArray saved = ReadBytes(Path("in.xml"));
    EXPECT_FALSE(saved.contains("SECRET"));
    EXPECT_TRUE(saved.contains("<!DOCTYPE root"));
    // &e; survives only as literal text, escaped to &amp;e;. The whitespace between elements is
    // gone, while the spaces inside b stay, since that text is not whitespace alone.
    EXPECT_EQ(CompactXml(Path("in.xml")), "<root><a>&amp;e;</a><b> x </b></root>");
}

struct DeclarationCase
{
    const char *declaration;
    const char *saved; // the declaration as written
};

// A reader takes the encoding from the first "encoding=" of the declaration,
// wherever it stands; the saved declaration must name the encoding the file is
// written in and nothing that reads as another.
TEST_F(CXmlDocumentTest, SavedDeclarationNamesTheEncodingTheFileIsWrittenIn)
{
    // UTF-8 and the Latin-1 names latin1 and ISO-8859-1 are kept as written, and a declaration
    // with no encoding stays without one. windows-1252 is not kept: that file is written and
    // declared as UTF-8. The version en comes out as 1.0, with the attributes ordered version,
    // encoding, standalone.
    const DeclarationCase cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"<?xml version=\"1.0\" encoding=\"latin1\"?>", "<?xml version=\"1.0\" encoding=\"latin1\"?>"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>"},
        // Bytes glued to the attribute's name: read as Latin-1 all the same.
        {"<?xml version=\"1.0\" \x9d\x9d" "encoding=\"ISO-8859-1\"?>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"},
        // A version that holds "en" stops the reader's search for the encoding.
        {"<?xml encoding=\"ISO-8859-1\" version=\"en\" standalone=\"yes\"?>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>"},
        // A second declaration is no declaration; the first one is kept.
        {"<?xml version=\"1.0\"?><?xml encoding=\"\x15\"?>", "<?xml version=\"1.0\"?>"},
    };
    for (const DeclarationCase &c : cases) {
        SCOPED_TRACE(c.declaration);
        // The body holds one non-ASCII byte, so both reading and writing it depend on the encoding
        // chosen.
        ASSERT_EQ(LoadText(QByteArray(c.declaration) + "<t>\xe9</t>"), Error());
        ASSERT_EQ(document.Save(Path("first.xml")), Error());
        const QByteArray saved = ReadBytes(Path("first.xml"));
        EXPECT_EQ(saved.left(saved.indexOf('\n')).toStdString(), c.saved);
        EXPECT_EQ(saved.count("<?xml"), 1);
        // Loading the saved file and saving it again must give the same bytes, which holds only if
        // the written declaration names the encoding actually used.
        ASSERT_EQ(document.Load(Path("first.xml")), Error());
        ASSERT_EQ(document.Save(Path("second.xml")), Error());
        EXPECT_EQ(ReadBytes(Path("second.xml")).toStdString(), saved.toStdString());
    }
}

TEST_F(CXmlDocumentTest, CloseDropsTheDocumentButNotTheNodesStillHeld)
{
    ASSERT_EQ(LoadText("<root><a/></root>"), Error());
    const XmlNodePtr a = document.GetRoot()->GetChild("a", false);
    // Close leaves no root and no path, and a later Save fails with WriteFailed.
    document.Close();
    EXPECT_TRUE(document.GetRoot()->IsEmpty());
    EXPECT_TRUE(document.Path().isEmpty());
    EXPECT_EQ(document.Save(Path("closed.xml")), Error(ErrorCode::WriteFailed, Path("closed.xml")));
    // The handle a keeps its node usable after Close, so SetText on it still succeeds.
    EXPECT_TRUE(a->SetText("still valid"));
}

} // namespace
