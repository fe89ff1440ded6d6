#include "TreeWriter.h"

#include "CssFilter.h"
#include "GumboNodes.h"
#include "LocalReferences.h"
#include "StructureWriter.h"

#include <gumbo.h>

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <utility>

namespace {

using Node = GumboNode;
using namespace GumboNodes;

// Text-level elements: a block inside one of them is what makes a renderer
// lay out the rest of the book as one inline box.
bool IsInline(GumboTag tag)
{
    return IsOneOf(tag, {GUMBO_TAG_A, GUMBO_TAG_ABBR, GUMBO_TAG_ACRONYM, GUMBO_TAG_B, GUMBO_TAG_BDI,
                         GUMBO_TAG_BDO, GUMBO_TAG_BIG, GUMBO_TAG_CITE, GUMBO_TAG_CODE, GUMBO_TAG_DATA,
                         GUMBO_TAG_DFN, GUMBO_TAG_EM, GUMBO_TAG_FONT, GUMBO_TAG_I, GUMBO_TAG_KBD, GUMBO_TAG_LABEL,
                         GUMBO_TAG_MARK, GUMBO_TAG_NOBR, GUMBO_TAG_Q, GUMBO_TAG_RP, GUMBO_TAG_RT, GUMBO_TAG_RUBY,
                         GUMBO_TAG_S, GUMBO_TAG_SAMP, GUMBO_TAG_SMALL, GUMBO_TAG_SPAN, GUMBO_TAG_STRIKE,
                         GUMBO_TAG_STRONG, GUMBO_TAG_SUB, GUMBO_TAG_SUP, GUMBO_TAG_TIME, GUMBO_TAG_TT,
                         GUMBO_TAG_U, GUMBO_TAG_VAR, GUMBO_TAG_UNKNOWN});
}

// Elements a chapter break may stand in: anything else is left for its parent.
bool HoldsBlocks(const Node *node)
{
    if (node->type != GUMBO_NODE_ELEMENT)
        return false;
    // Never an SVG or MathML element: a break written inside one would end it.
    return node->parent == nullptr || node->parent->type == GUMBO_NODE_DOCUMENT
        || (node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML
            && IsOneOf(node->v.element.tag, {GUMBO_TAG_HTML, GUMBO_TAG_BODY, GUMBO_TAG_DIV, GUMBO_TAG_SECTION,
                                             GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_CENTER,
                                             GUMBO_TAG_MAIN, GUMBO_TAG_HEADER, GUMBO_TAG_FOOTER, GUMBO_TAG_NAV,
                                             GUMBO_TAG_FIGURE, GUMBO_TAG_LI, GUMBO_TAG_DD}));
}

// Elements that never reach the page, with everything in them: what runs or
// reacts, what loads another document, and head matter that has no place in
// a part's body.
bool IsDropped(GumboTag tag)
{
    return IsOneOf(tag, {GUMBO_TAG_SCRIPT, GUMBO_TAG_NOSCRIPT, GUMBO_TAG_TEMPLATE, GUMBO_TAG_IFRAME,
                         GUMBO_TAG_FRAME, GUMBO_TAG_FRAMESET, GUMBO_TAG_NOFRAMES, GUMBO_TAG_NOEMBED,
                         GUMBO_TAG_OBJECT, GUMBO_TAG_EMBED, GUMBO_TAG_APPLET, GUMBO_TAG_PARAM, GUMBO_TAG_TITLE,
                         GUMBO_TAG_BASE, GUMBO_TAG_LINK, GUMBO_TAG_META, GUMBO_TAG_HEAD, GUMBO_TAG_INPUT,
                         GUMBO_TAG_BUTTON, GUMBO_TAG_SELECT, GUMBO_TAG_AUDIO, GUMBO_TAG_VIDEO});
}

bool IsVoid(GumboTag tag)
{
    return IsOneOf(tag, {GUMBO_TAG_AREA, GUMBO_TAG_BR, GUMBO_TAG_COL, GUMBO_TAG_HR, GUMBO_TAG_IMG,
                         GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR, GUMBO_TAG_KEYGEN, GUMBO_TAG_IMAGE});
}

// Elements whose content the parser kept as plain text; on the page it is text.
bool IsPlainText(GumboTag tag)
{
    return IsOneOf(tag, {GUMBO_TAG_TEXTAREA, GUMBO_TAG_XMP, GUMBO_TAG_PLAINTEXT, GUMBO_TAG_LISTING});
}

// A start tag of one of these names ends SVG or MathML in an HTML parser.
// Should the book's parser have kept one inside, the renderer's parser would
// not: the rest would be read as HTML, escaped and filtered as SVG.
bool EndsForeignContent(const QString &name, const GumboElement &element)
{
    static const QSet<QString> names{
        QStringLiteral("b"),      QStringLiteral("big"),  QStringLiteral("blockquote"), QStringLiteral("body"),
        QStringLiteral("br"),     QStringLiteral("center"), QStringLiteral("code"),     QStringLiteral("dd"),
        QStringLiteral("div"),    QStringLiteral("dl"),   QStringLiteral("dt"),         QStringLiteral("em"),
        QStringLiteral("embed"),  QStringLiteral("h1"),   QStringLiteral("h2"),         QStringLiteral("h3"),
        QStringLiteral("h4"),     QStringLiteral("h5"),   QStringLiteral("h6"),         QStringLiteral("head"),
        QStringLiteral("hr"),     QStringLiteral("i"),    QStringLiteral("img"),        QStringLiteral("li"),
        QStringLiteral("listing"), QStringLiteral("menu"), QStringLiteral("meta"),      QStringLiteral("nobr"),
        QStringLiteral("ol"),     QStringLiteral("p"),    QStringLiteral("pre"),        QStringLiteral("ruby"),
        QStringLiteral("s"),      QStringLiteral("small"), QStringLiteral("span"),      QStringLiteral("strong"),
        QStringLiteral("strike"), QStringLiteral("sub"),  QStringLiteral("sup"),        QStringLiteral("table"),
        QStringLiteral("tt"),     QStringLiteral("u"),    QStringLiteral("ul"),         QStringLiteral("var")};
    if (element.tag_namespace == GUMBO_NAMESPACE_HTML)
        return false;
    if (name == u"font") {
        for (const char *attribute : {"color", "face", "size"}) {
            if (gumbo_get_attribute(&element.attributes, attribute))
                return true;
        }
        return false;
    }
    return names.contains(name);
}

// Where SVG or MathML may hold HTML: foreignObject, desc and title, and
// MathML's text elements.
bool HoldsHtml(const GumboElement &element)
{
    if (element.tag_namespace == GUMBO_NAMESPACE_HTML)
        return true;
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG)
        return IsOneOf(element.tag, {GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE});
    return IsOneOf(element.tag, {GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT,
                                 GUMBO_TAG_ANNOTATION_XML});
}

// An HTML element the book's parser put inside SVG or MathML where HTML has
// no place (a "</p>" there makes an empty paragraph): written out, it would end
// the SVG in the renderer's parser, which would read what follows as HTML.
bool IsStrayHtml(const GumboNode *node)
{
    const GumboNode *parent = node->parent;
    return node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML && parent && parent->type == GUMBO_NODE_ELEMENT
        && !HoldsHtml(parent->v.element);
}

bool IsNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'_' || c == u':' || c == u'.';
}

bool IsName(const QString &name)
{
    if (name.isEmpty() || !name.front().isLetter())
        return false;
    for (const QChar c : name) {
        if (!IsNameCharacter(c))
            return false;
    }
    return true;
}

// The element's name as the book wrote it for elements the parser has no name for.
QString ElementName(const Node *node)
{
    const GumboElement &element = node->v.element;
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
        GumboStringPiece original = element.original_tag;
        gumbo_tag_from_original_text(&original);
        if (const char *adjusted = gumbo_normalize_svg_tagname(&original))
            return Utf8(adjusted);
        return Utf8(original).toLower();
    }
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return Utf8(gumbo_normalized_tagname(element.tag));
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return Utf8(original).toLower();
}

void AppendEscaped(QString &out, QStringView text, bool attribute)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"':
            if (attribute) {
                out += QStringLiteral("&quot;");
                break;
            }
            out += c;
            break;
        default: out += c;
        }
    }
}

// Links may lead inside the page, to the web or to a mail address; any other
// scheme ("javascript:" above all) is no link of a book.
bool IsKeptLink(const QString &href)
{
    const QString value = href.trimmed();
    if (value.startsWith(u'#'))
        return true;
    for (const char *scheme : {"http:", "https:", "mailto:"}) {
        if (value.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Whether an attribute may stay, as the renderer would read it; a style is
// kept without what it would load from outside the book.
bool KeepAttribute(const QString &name, QString &value, GumboTag tag, bool html)
{
    if (name == u"href" || name == u"xlink:href") {
        if (html && tag != GUMBO_TAG_A && tag != GUMBO_TAG_AREA)
            return false;
        return html ? IsKeptLink(value) : LocalReferences::IsLocal(value);
    }
    if (name == u"action" || name == u"formaction" || name == u"srcset")
        return false;
    if (LocalReferences::IsLoadingAttribute(name))
        return LocalReferences::IsLocal(value);
    // SVG's presentation attributes (fill, filter, mask, clip-path...) are CSS
    // values and may hold a url() as a style does.
    if (name == u"style" || !html)
        value = CssFilter::KeepLocal(value);
    return true;
}

} // namespace

// One writing of one tree: the output and what the walk has learnt about the nodes.
class TreeWriter::Writer
{
public:
    Writer(const QSet<QString> &chapterStarts, StructureWriter *structure, qsizetype sizeHint)
        : chapterStarts(chapterStarts)
        , structure(structure)
    {
        out.reserve(sizeHint + sizeHint / 8);
    }

    QString Take(const Node *root)
    {
        FindChapterBreaks(root);
        if (structure && partStartsChapter)
            structure->ChapterBreak();
        WriteChildren(root, 0);
        return std::move(out);
    }

private:
    // Each chapter start gets its break before the outermost element it is the
    // first thing of, unless the part starts with it (a part starts a page anyway).
    void FindChapterBreaks(const Node *root)
    {
        if (chapterStarts.isEmpty())
            return;
        QSet<QString> seen;
        std::vector<const Node *> stack{root};
        while (!stack.empty()) {
            const Node *node = stack.back();
            stack.pop_back();
            if (!IsElement(node))
                continue;
            const QString id = IdOf(node);
            if (!id.isEmpty() && chapterStarts.contains(id) && !seen.contains(id)) {
                seen.insert(id);
                if (const Node *at = BreakPlace(node, root))
                    breakBefore.insert(at);
                else
                    partStartsChapter = true;
            }
            const GumboVector &children = node->v.element.children;
            for (unsigned int i = children.length; i > 0; --i)
                stack.push_back(Child(node, i - 1));
        }
    }

    const Node *BreakPlace(const Node *node, const Node *root) const
    {
        const Node *at = node;
        while (at->parent && at->parent != root && !HoldsBlocks(at->parent))
            at = at->parent;
        for (const Node *n = at; n != root && n->parent; n = n->parent) {
            if (!NothingBefore(n))
                return at;
        }
        return nullptr;
    }

    // True when no sibling before the node shows anything.
    static bool NothingBefore(const Node *node)
    {
        const GumboVector &siblings = node->parent->v.element.children;
        for (unsigned int i = node->index_within_parent; i > 0; --i) {
            if (Shows(static_cast<const Node *>(siblings.data[i - 1])))
                return false;
        }
        return true;
    }


    bool HasBlock(const Node *node)
    {
        if (!IsElement(node))
            return false;
        if (IsBlock(node->v.element.tag))
            return true;
        const auto known = hasBlock.constFind(node);
        if (known != hasBlock.cend())
            return *known;
        bool found = false;
        const GumboVector &children = node->v.element.children;
        for (unsigned int i = 0; i < children.length && !found; ++i)
            found = HasBlock(Child(node, i));
        hasBlock.insert(node, found);
        return found;
    }

    void WriteChildren(const Node *node, unsigned int from)
    {
        const GumboVector &children = node->v.element.children;
        for (unsigned int i = from; i < children.length; ++i)
            WriteNode(Child(node, i));
    }

    void WriteNode(const Node *node)
    {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
            if (structure)
                out += structure->StartInline();
            AppendText(node);
            break;
        case GUMBO_NODE_WHITESPACE:
            AppendText(node);
            break;
        case GUMBO_NODE_ELEMENT:
            WriteElement(node);
            break;
        default:
            break;
        }
    }

    // Soft hyphens go: the renderer would break words at them, and a word
    // broken at the end of a printed line cannot be told from a hyphenated one.
    void AppendText(const Node *node)
    {
        AppendEscaped(out, Utf8(node->v.text.text).remove(QChar(0x00AD)), false);
    }

    void WriteElement(const Node *node)
    {
        const GumboElement &element = node->v.element;
        if (breakBefore.contains(node)) {
            out += ChapterBreak();
            if (structure)
                structure->ChapterBreak();
        }
        if (IsDropped(element.tag))
            return;
        if (!structure) {
            WriteRenderedElement(node);
            return;
        }
        const bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
        // Old books write a break as "<br></br>", which the parser reads as two.
        if (html && element.tag == GUMBO_TAG_BR && (node->parse_flags & GUMBO_INSERTION_CONVERTED_FROM_END_TAG)
            && node->index_within_parent > 0) {
            const Node *before = Child(node->parent, node->index_within_parent - 1);
            if (IsElement(before) && before->v.element.tag == GUMBO_TAG_BR)
                return;
        }
        if (html && element.tag == GUMBO_TAG_BR) {
            out += structure->LineBreak();
            WriteRenderedElement(node);
            return;
        }
        if (element.tag == GUMBO_TAG_IMG || element.tag == GUMBO_TAG_SVG) {
            out += structure->StartInline();
            out += QStringLiteral("<span class=\"quillfold-keep\">");
            WriteRenderedElement(node);
            out += StructureWriter::PictureMark() + QStringLiteral("</span>");
            return;
        }
        if (structure->OpenBlock(node, BlocksInside(node))) {
            WriteRenderedElement(node);
            structure->CloseBlock();
            return;
        }
        if (const QString id = IdOf(node); !id.isEmpty())
            structure->KeepId(id);
        WriteRenderedElement(node);
    }

    bool BlocksInside(const Node *node)
    {
        const GumboVector &children = node->v.element.children;
        for (unsigned int i = 0; i < children.length; ++i) {
            if (HasBlock(Child(node, i)))
                return true;
        }
        return false;
    }

    void WriteRenderedElement(const Node *node)
    {
        const GumboElement &element = node->v.element;
        const QString name = ElementName(node);
        // A formatting element the parser opened again in a later block was
        // left open by the book: it ends with its own block.
        if (!IsName(name) || EndsForeignContent(name, element) || IsStrayHtml(node)
            || (node->parse_flags & GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT)) {
            WriteChildren(node, 0);
            return;
        }
        if (element.tag_namespace == GUMBO_NAMESPACE_HTML && IsPlainText(element.tag)) {
            out += QStringLiteral("<pre>");
            WriteChildren(node, 0);
            out += QStringLiteral("</pre>");
            return;
        }
        if (element.tag_namespace == GUMBO_NAMESPACE_HTML && IsInline(element.tag) && HasBlock(node)) {
            WriteSplitInline(node, name);
            return;
        }
        WriteStartTag(node, name);
        if (element.tag_namespace == GUMBO_NAMESPACE_HTML && IsVoid(element.tag))
            return;
        if (element.tag == GUMBO_TAG_STYLE)
            WriteStyleText(node);
        else
            WriteChildren(node, 0);
        out += QStringLiteral("</") + name + u'>';
    }

    // The inline element keeps the text before its first block; the blocks
    // and all after them are written outside it.
    void WriteSplitInline(const Node *node, const QString &name)
    {
        const GumboVector &children = node->v.element.children;
        unsigned int firstBlock = 0;
        while (firstBlock < children.length && !HasBlock(Child(node, firstBlock)))
            ++firstBlock;
        WriteStartTag(node, name);
        for (unsigned int i = 0; i < firstBlock; ++i)
            WriteNode(Child(node, i));
        out += QStringLiteral("</") + name + u'>';
        WriteChildren(node, firstBlock);
    }

    void WriteStyleText(const Node *node)
    {
        QString css;
        const GumboVector &children = node->v.element.children;
        for (unsigned int i = 0; i < children.length; ++i) {
            const Node *child = Child(node, i);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                css += Utf8(child->v.text.text);
        }
        // The parser knows where the element really ends (a "</stylex>" inside
        // does not end it), so the filter sees all that the renderer will.
        // Inside SVG or MathML a style element holds markup like any other
        // ("&lt;img&gt;" there is an image once written as "<img>"), so its
        // text is escaped as text.
        const QString kept = CssFilter::KeepLocal(css);
        if (node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML)
            out += CssFilter::InStyleElement(kept);
        else
            AppendEscaped(out, kept, false);
    }

    void WriteStartTag(const Node *node, const QString &name)
    {
        const GumboElement &element = node->v.element;
        const bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
        // A copy the parser made of a misnested element must not repeat its id.
        const bool clone = node->parse_flags & GUMBO_INSERTION_ADOPTION_AGENCY_CLONED;
        out += u'<' + name;
        for (unsigned int i = 0; i < element.attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            const QString attributeName = html ? Utf8(attribute->name) : Utf8(attribute->original_name);
            const QString lower = attributeName.toLower();
            if (!IsName(attributeName) || lower.startsWith(QStringLiteral("on")) || (clone && lower == u"id"))
                continue;
            QString value = Utf8(attribute->value);
            if (!KeepAttribute(lower, value, element.tag, html))
                continue;
            out += u' ' + attributeName + QStringLiteral("=\"");
            AppendEscaped(out, value, true);
            out += u'"';
        }
        out += u'>';
    }

    const QSet<QString> &chapterStarts;
    StructureWriter *structure;
    bool partStartsChapter = false;
    QSet<const Node *> breakBefore;
    QHash<const Node *, bool> hasBlock;
    QString out;
};

TreeWriter::TreeWriter(QSet<QString> chapterStarts, StructureWriter *structure)
    : chapterStarts(std::move(chapterStarts))
    , structure(structure)
{
}

QString TreeWriter::ChapterBreak()
{
    return QStringLiteral("<div class=\"quillfold-chapter\"></div>");
}

QString TreeWriter::Write(const QString &markup) const
{
    const QByteArray bytes = markup.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // Error records cost time and memory on books full of sloppy markup.
    options.max_errors = 0;
    GumboOutput *output = gumbo_parse_with_options(&options, bytes.constData(), std::size_t(bytes.size()));
    Writer writer(chapterStarts, structure, markup.size());
    QString written = writer.Take(output->root);
    gumbo_destroy_output(&options, output);
    return written;
}
