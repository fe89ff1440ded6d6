/*
 * Turns the elements the tree writer walks into a flat list of PageStructure events (Open, Close,
 * Void, Slot, ChapterBreak), using a stack of the chapter blocks now open to decide which book
 * elements become blocks and where bare text needs an implicit p, li or dd wrapper. OpenBlock maps
 * an element to a chapter tag, lifts short paragraphs to headings from the contents levels or
 * their bold, large font, and pushes it; CloseBlock pops it. StartInline opens one numbered slot
 * per run of text and returns the marker to print, and opening or closing a block or a chapter
 * break ends that run. Ids of inline elements wait in pendingIds until the next slot or block
 * takes them, and Take closes all that is open and hands the events over.
 */
#include "StructureWriter.h"

#include "GumboNodes.h"

#include <gumbo.h>

#include <QRegularExpression>

#include <utility>

namespace {

using Node = GumboNode;
using namespace GumboNodes;

// A block is read as a heading only while it is this short: a long block
// that a contents entry leads to is the chapter's first paragraph.
constexpr int kHeadingWords = 30;
constexpr int kHeadingCharacters = 250;
// The font size the old books' "<font size>" counts from.
constexpr int kNormalFontSize = 3;

QString EscapeAttribute(const QString &value)
{
    return value.toHtmlEscaped();
}

bool IsHeadingTag(const QString &tag)
{
    // Only "h1" to "h6" pass: "hr" fails on its second character and "h7" on its range.
    return tag.size() == 2 && tag[0] == u'h' && tag[1] >= u'1' && tag[1] <= u'6';
}

QString HeadingTag(int level)
{
    // Out-of-range levels are clamped: a level 9 entry gives "h6", 0 gives "h1".
    return QStringLiteral("h") + QString::number(std::clamp(level, 1, 6));
}

void CollectText(const Node *node, QString &text)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
        text += Utf8(node->v.text.text);
        // The space keeps the text of neighbouring elements from joining into one word; IsShort
        // collapses the extra spaces afterwards.
        text += u' ';
        return;
    }
    if (!IsElement(node))
        return;
    for (unsigned int i = 0; i < node->v.element.children.length; ++i)
        CollectText(Child(node, i), text);
}

bool IsShort(const Node *node)
{
    QString text;
    CollectText(node, text);
    text = text.simplified();
    // Words are counted as spaces after simplifying, so 30 words (29 spaces) still pass and 31 do
    // not; a block with no text, such as a lone picture, is never short.
    return !text.isEmpty() && text.size() <= kHeadingCharacters && text.count(u' ') < kHeadingWords;
}

// The size "<font size>" gives: "5", or "+2" counted from the normal size.
int FontSize(const QString &value)
{
    bool number = false;
    // "5" gives 5, "+2" parses as 2 and counts from 3 to give 5, "-1" gives 2, and text that is no
    // number gives the normal 3.
    const int size = value.trimmed().toInt(&number);
    if (!number)
        return kNormalFontSize;
    const bool relative = value.trimmed().startsWith(u'+') || value.trimmed().startsWith(u'-');
    return relative ? kNormalFontSize + size : size;
}

// Whether every word of the node is bold, and the largest font size it is
// written in: what makes a heading in books older than their markup's headings.
void LookOfText(const Node *node, bool bold, int size, bool &allBold, int &largest)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
        // Only text and CDATA nodes vote, so whitespace between bold elements does not break
        // all-bold.
        allBold = allBold && bold;
        largest = std::max(largest, size);
        return;
    }
    if (!IsElement(node))
        return;
    const GumboTag tag = node->v.element.tag;
    bold = bold || IsOneOf(tag, {GUMBO_TAG_B, GUMBO_TAG_STRONG});
    if (tag == GUMBO_TAG_FONT && !AttributeOf(node, "size").isEmpty())
        size = FontSize(AttributeOf(node, "size"));
    else if (tag == GUMBO_TAG_BIG)
        size = std::max(size, kNormalFontSize + 1);
    for (unsigned int i = 0; i < node->v.element.children.length; ++i)
        LookOfText(Child(node, i), bold, size, allBold, largest);
}

// The heading level of a block set in a large bold font, 0 for other blocks:
// size 7 is a first-level heading, size 4 a fourth-level one.
int FontHeadingLevel(const Node *node)
{
    bool allBold = true;
    int largest = 0;
    LookOfText(node, false, kNormalFontSize, allBold, largest);
    // Size 3 or less is never a heading, and text not all bold needs size 5 or more: bold size 4
    // gives level 4, plain size 5 gives level 3, size 9 clamps to level 1.
    if (largest <= kNormalFontSize || (!allBold && largest < kNormalFontSize + 2))
        return 0;
    return std::clamp(8 - largest, 1, 6);
}

// The attributes a block keeps in the chapters: its language and direction,
// and the span of a table cell.
QString KeptAttributes(const Node *node)
{
    QString attributes;
    QString language = AttributeOf(node, "lang");
    if (language.isEmpty())
        language = AttributeOf(node, "xml:lang");
    // "en-GB" passes while "en_GB" or an empty value fails, so no attribute is written.
    static const QRegularExpression languageTag(QStringLiteral("^[A-Za-z]{1,8}(-[A-Za-z0-9]{1,8})*$"));
    if (languageTag.match(language).hasMatch())
        attributes += QStringLiteral(" xml:lang=\"") + EscapeAttribute(language) + u'"';
    // Lowercased first, so "RTL" is kept as "rtl"; any other value such as "auto" is dropped.
    const QString direction = AttributeOf(node, "dir").toLower();
    if (direction == u"rtl" || direction == u"ltr")
        attributes += QStringLiteral(" dir=\"") + direction + u'"';
    for (const char *span : {"colspan", "rowspan"}) {
        bool number = false;
        // Spans of 0, 1 or a non-number like "2x" are dropped, since 1 is already the default.
        const int value = AttributeOf(node, span).toInt(&number);
        if (number && value > 1)
            attributes += u' ' + QLatin1String(span) + QStringLiteral("=\"") + QString::number(value) + u'"';
    }
    return attributes;
}

} // namespace

StructureWriter::StructureWriter(QHash<QString, int> contentsLevels)
    : contentsLevels(std::move(contentsLevels))
{
}

QString StructureWriter::XmlId(const QString &id)
{
    QString xmlId = id;
    for (QChar &c : xmlId) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'_' || c == u'.';
        if (!kept)
            c = u'_';
    }
    // After replacement every character is ASCII, so "3 chapter" becomes "3_chapter" and then
    // "id-3_chapter"; an empty id becomes "id-".
    if (xmlId.isEmpty() || !(xmlId[0].isLetter() || xmlId[0] == u'_'))
        xmlId.prepend(QStringLiteral("id-"));
    return xmlId;
}

QString StructureWriter::PictureMark()
{
    return QStringLiteral("<span class=\"quillfold-mark\">") + PageStructure::PictureMarker() + QStringLiteral("</span>");
}

QString StructureWriter::LineBreak() const
{
    // A line break outside a run of text adds nothing to the structure.
    if (!slotOpen)
        return {};
    return QStringLiteral("<span class=\"quillfold-mark\">") + PageStructure::BreakMarker() + QStringLiteral("</span>");
}

// The element of the chapters a block of the book becomes; empty for an
// element whose text runs on in the block around it.
QString StructureWriter::BlockTag(const Node *node, bool holdsBlocks) const
{
    // SVG and MathML elements are never blocks; their text runs on in the block around them.
    if (node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return {};
    // The parent is the top of the block stack, not the element's parent in the tree, so an li
    // whose nearest open block is a div becomes a p.
    const QString parent = stack.empty() ? QString() : stack.back().tag;
    switch (node->v.element.tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_LEGEND:
        return QStringLiteral("p");
    case GUMBO_TAG_H1: return QStringLiteral("h1");
    case GUMBO_TAG_H2: return QStringLiteral("h2");
    case GUMBO_TAG_H3: return QStringLiteral("h3");
    case GUMBO_TAG_H4: return QStringLiteral("h4");
    case GUMBO_TAG_H5: return QStringLiteral("h5");
    case GUMBO_TAG_H6: return QStringLiteral("h6");
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_TEXTAREA:
        return QStringLiteral("pre");
    case GUMBO_TAG_BLOCKQUOTE:
        return QStringLiteral("blockquote");
    case GUMBO_TAG_UL:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_MENU:
        return QStringLiteral("ul");
    case GUMBO_TAG_OL:
        return QStringLiteral("ol");
    case GUMBO_TAG_LI:
        return parent == u"ul" || parent == u"ol" ? QStringLiteral("li") : QStringLiteral("p");
    case GUMBO_TAG_DL:
        return QStringLiteral("dl");
    case GUMBO_TAG_DT:
        return parent == u"dl" ? QStringLiteral("dt") : QStringLiteral("p");
    case GUMBO_TAG_DD:
        return parent == u"dl" ? QStringLiteral("dd") : QStringLiteral("p");
    case GUMBO_TAG_TABLE:
        return QStringLiteral("table");
    case GUMBO_TAG_CAPTION:
        return parent == u"table" ? QStringLiteral("caption") : QStringLiteral("p");
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
        // A table section outside a table is no block and its rows check their own parent.
        return parent == u"table" ? Utf8(gumbo_normalized_tagname(node->v.element.tag)) : QString();
    case GUMBO_TAG_TR:
        return parent == u"table" || parent == u"thead" || parent == u"tbody" || parent == u"tfoot"
                   ? QStringLiteral("tr") : QString();
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        // A cell outside a row stands alone as a paragraph.
        return parent == u"tr" ? Utf8(gumbo_normalized_tagname(node->v.element.tag)) : QStringLiteral("p");
    case GUMBO_TAG_HR:
        return QStringLiteral("hr");
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FORM:
        // A box that holds text alone is a paragraph of the book.
        return holdsBlocks ? QStringLiteral("div") : QStringLiteral("p");
    default:
        return {};
    }
}

// A paragraph or heading of the book, as the chapters set it: a heading
// takes the level of the contents entry that leads to it; a short paragraph
// a contents entry leads to, or one set in a large bold font, is a heading too.
QString StructureWriter::LeafTag(const Node *node, const QString &tag, int contentsLevel)
{
    // Any leaf consumes a level a container left pending, even one too long to become a heading,
    // so the level goes only to the first leaf inside that container.
    const int level = contentsLevel > 0 ? contentsLevel : std::exchange(pendingLevel, 0);
    if (IsHeadingTag(tag))
        return level > 0 ? HeadingTag(level) : tag;
    if (tag != u"p" || !IsShort(node))
        return tag;
    if (level > 0)
        return HeadingTag(level);
    const int fontLevel = FontHeadingLevel(node);
    return fontLevel > 0 ? HeadingTag(fontLevel) : tag;
}

bool StructureWriter::OpenBlock(const Node *node, bool holdsBlocks)
{
    // Inside a p, pre, dt, caption or heading no block opens, so a nested block's text runs on in
    // the outer one and the caller must not call CloseBlock.
    if (TakesInlineOnly())
        return false;
    QString tag = BlockTag(node, holdsBlocks);
    if (tag.isEmpty())
        return false;
    // Ends the current run and its implicit wrapper so the new block is not nested inside a
    // wrapper p.
    CloseSlotAndWrapper();
    QString id = IdOf(node);
    // The element's own id wins, then the first pending id that has a level; keys are looked up in
    // XmlId form, so contentsLevels must hold ids in that form.
    int contentsLevel = id.isEmpty() ? 0 : contentsLevels.value(XmlId(id));
    for (const QString &pending : std::as_const(pendingIds))
        contentsLevel = contentsLevel > 0 ? contentsLevel : contentsLevels.value(XmlId(pending));
    // An element without an id takes the first pending id; the others stay pending for the next
    // slot or block.
    if (id.isEmpty() && !pendingIds.isEmpty())
        id = pendingIds.takeFirst();
    const bool leaf = tag == u"p" || IsHeadingTag(tag);
    if (leaf) {
        tag = LeafTag(node, tag, contentsLevel);
    } else if (contentsLevel > 0) {
        // A container reached from the contents hands its level on to the first leaf inside it.
        pendingLevel = contentsLevel;
    }
    const QString attributes = KeptAttributes(node);
    if (tag == u"hr") {
        // A rule is a void event that never enters the stack, so false tells the caller there is
        // nothing to close.
        structure.events.append({PageStructure::Event::Kind::Void, tag, id.isEmpty() ? QString() : XmlId(id), attributes, 0, {}});
        return false;
    }
    Open(tag, id.isEmpty() ? QString() : XmlId(id), attributes, false);
    return true;
}

void StructureWriter::CloseBlock()
{
    CloseSlotAndWrapper();
    // Pairs with an OpenBlock that returned true; each pair pushes and pops one stack entry.
    CloseTop();
}

QString StructureWriter::StartInline()
{
    // Only the first text of a run gets a marker; later text in the same run gets nothing.
    if (slotOpen)
        return {};
    if (!TakesInline()) {
        const QString parent = stack.empty() ? QString() : stack.back().tag;
        // When the top block cannot hold text (a list, table, row or no block at all), a wrapper
        // is opened: li under a list, dd under dl, p elsewhere.
        const QString wrapper = parent == u"ul" || parent == u"ol" ? QStringLiteral("li")
            : parent == u"dl"                                     ? QStringLiteral("dd")
                                                                  : QStringLiteral("p");
        Open(wrapper, {}, {}, true);
    }
    // Slot numbers start at 1 and rise by one per slot, and the returned marker carries the same
    // number as the event.
    PageStructure::Event slot{PageStructure::Event::Kind::Slot, {}, {}, {}, nextSlot++, {}};
    for (const QString &id : std::exchange(pendingIds, {}))
        slot.ids.append(XmlId(id));
    structure.events.append(std::move(slot));
    slotOpen = true;
    return QStringLiteral("<span class=\"quillfold-mark\">") + PageStructure::SlotMarker(nextSlot - 1)
        + QStringLiteral(" </span>");
}

void StructureWriter::KeepId(const QString &id)
{
    // While a run is open the id joins its slot at once; otherwise it waits raw and is converted
    // when a slot or block takes it.
    if (slotOpen && !structure.events.isEmpty() && structure.events.last().kind == PageStructure::Event::Kind::Slot)
        structure.events.last().ids.append(XmlId(id));
    else
        pendingIds.append(id);
}

void StructureWriter::ChapterBreak()
{
    // The next text after the break starts a new slot.
    CloseSlotAndWrapper();
    structure.events.append({PageStructure::Event::Kind::ChapterBreak, {}, {}, {}, 0, {}});
}

PageStructure StructureWriter::Take()
{
    CloseSlotAndWrapper();
    while (!stack.empty())
        CloseTop();
    // Ids no text followed at the end of the book stay, in a box of their own.
    for (const QString &id : std::exchange(pendingIds, {})) {
        // An empty div for each leftover id keeps links to it pointing at something.
        Open(QStringLiteral("div"), XmlId(id), {}, false);
        CloseTop();
    }
    // The events are handed over and emptied; slot numbering carries on from where it stopped.
    return std::exchange(structure, {});
}

bool StructureWriter::TakesInline() const
{
    if (stack.empty())
        return false;
    const QString &tag = stack.back().tag;
    // These containers take text as well as blocks, so StartInline needs no wrapper inside them.
    return TakesInlineOnly() || tag == u"div" || tag == u"li" || tag == u"dd" || tag == u"td" || tag == u"th";
}

bool StructureWriter::TakesInlineOnly() const
{
    if (stack.empty())
        return false;
    const QString &tag = stack.back().tag;
    return tag == u"p" || tag == u"pre" || tag == u"dt" || tag == u"caption" || IsHeadingTag(tag);
}

void StructureWriter::CloseSlotAndWrapper()
{
    slotOpen = false;
    // Only an implicit wrapper is closed here; blocks opened by OpenBlock wait for CloseBlock.
    if (!stack.empty() && stack.back().implicit)
        CloseTop();
}

void StructureWriter::Open(const QString &tag, const QString &id, const QString &attributes, bool implicit)
{
    structure.events.append({PageStructure::Event::Kind::Open, tag, id, attributes, 0, {}});
    stack.push_back({tag, implicit});
}

void StructureWriter::CloseTop()
{
    // Closing any element ends the run, so text after it starts a new slot.
    slotOpen = false;
    structure.events.append({PageStructure::Event::Kind::Close, {}, {}, {}, 0, {}});
    stack.pop_back();
}
