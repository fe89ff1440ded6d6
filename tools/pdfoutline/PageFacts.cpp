/*
 * Reads a book's facts from the start of an HTML page: the title, the author and creation-date
 * meta tags, and the entries of the contents nav. Read loads the file in 64 KiB chunks only until
 * FactsLength reports where the facts end. FromText then parses just that prefix with Gumbo,
 * reading the head's children and the first contents nav inside the body.
 */
#include "PageFacts.h"

#include <gumbo.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// FactsLength compares this against the page text byte for byte, so the nav's opening must begin
// exactly like this for the contents to be found.
constexpr std::string_view contentsStart = "<nav id=\"quillfold-contents\"";
constexpr std::string_view contentsEnd = "</nav>";
constexpr char contentsId[] = "quillfold-contents";

const char *Attribute(const GumboElement &element, const char *name)
{
    const GumboAttribute *attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute ? attribute->value : nullptr;
}

bool HasAttribute(const GumboElement &element, const char *name, std::string_view value)
{
    const char *actual = Attribute(element, name);
    return actual && value == actual;
}

// Text, whitespace and CDATA nodes are joined depth-first, so nested inline text becomes part of
// the label; comments and other node types add nothing.
void AppendText(const GumboNode &node, std::string &text)
{
    if (node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_WHITESPACE || node.type == GUMBO_NODE_CDATA) {
        text += node.v.text.text;
        return;
    }
    if (node.type != GUMBO_NODE_ELEMENT)
        return;
    const GumboVector &children = node.v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        AppendText(*static_cast<const GumboNode *>(children.data[i]), text);
}

std::string TextOf(const GumboNode &node)
{
    std::string text;
    AppendText(node, text);
    return text;
}

// A level that is missing or not a positive number puts the entry at the top.
int LevelOf(const GumboElement &link)
{
    const char *text = Attribute(link, "data-level");
    int level = 0;
    // from_chars stops at the first non-digit, so "2x" gives level 2, while "abc" or a missing
    // attribute gives 1, and so do "0" and "-3" through the clamp below.
    if (!text || std::from_chars(text, text + std::strlen(text), level).ec != std::errc())
        return 1;
    return level < 1 ? 1 : level;
}

// Only a fragment link yields a target: "#ch1" gives "ch1", while "ch1.html#x" or a missing href
// gives an empty target.
std::string TargetOf(const GumboElement &link)
{
    const char *href = Attribute(link, "href");
    return href && href[0] == '#' ? std::string(href + 1) : std::string();
}

// The node must be an element. Only its direct element children are visited; text and comments are
// skipped.
template <typename Visit>
void ForEachChildElement(const GumboNode &node, Visit visit)
{
    const GumboVector &children = node.v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const GumboNode &child = *static_cast<const GumboNode *>(children.data[i]);
        if (child.type == GUMBO_NODE_ELEMENT)
            visit(child);
    }
}

// The search is depth-first in document order. Once found is set, the remaining siblings are
// passed over without descending into them.
const GumboNode *FindContents(const GumboNode &node)
{
    if (node.v.element.tag == GUMBO_TAG_NAV && HasAttribute(node.v.element, "id", contentsId))
        return &node;
    const GumboNode *found = nullptr;
    ForEachChildElement(node, [&found](const GumboNode &child) {
        if (!found)
            found = FindContents(child);
    });
    return found;
}

// The first title wins. An author or date is kept once a non-empty value is set, so a later meta
// only fills one that is still empty.
void ReadHead(const GumboNode &head, PageFacts &facts)
{
    bool titleSeen = false;
    ForEachChildElement(head, [&](const GumboNode &child) {
        const GumboElement &element = child.v.element;
        if (element.tag == GUMBO_TAG_TITLE && !titleSeen) {
            facts.title = TextOf(child);
            titleSeen = true;
        } else if (element.tag == GUMBO_TAG_META) {
            const char *content = Attribute(element, "content");
            if (content && HasAttribute(element, "name", "author") && facts.author.empty())
                facts.author = content;
            else if (content && HasAttribute(element, "name", "dcterms.created") && facts.date.empty())
                facts.date = content;
        }
    });
}

// Only a elements that are direct children of the nav become entries, in document order.
void ReadContents(const GumboNode &nav, PageFacts &facts)
{
    ForEachChildElement(nav, [&facts](const GumboNode &child) {
        if (child.v.element.tag == GUMBO_TAG_A)
            facts.contents.push_back({LevelOf(child.v.element), TargetOf(child.v.element), TextOf(child)});
    });
}

struct GumboOutputDeleter
{
    void operator()(GumboOutput *output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

PageFacts PageFacts::FromText(std::string_view text)
{
    const std::unique_ptr<GumboOutput, GumboOutputDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size()));
    PageFacts facts;
    // Gumbo always builds an html element holding a head and a body.
    ForEachChildElement(*output->root, [&facts](const GumboNode &child) {
        if (child.v.element.tag == GUMBO_TAG_HEAD) {
            ReadHead(child, facts);
        } else if (child.v.element.tag == GUMBO_TAG_BODY) {
            if (const GumboNode *nav = FindContents(child))
                ReadContents(*nav, facts);
        }
    });
    return facts;
}

// Returns npos while more text is needed: no "<body" yet, no closing '>', only whitespace after
// it, or a rest that could still grow into contentsStart. For "<body>\n<p>", the "<p>" cannot
// begin the nav, so the facts end at its offset and there are no contents.
std::size_t PageFacts::FactsLength(std::string_view text)
{
    constexpr std::size_t more = std::string_view::npos;
    const std::size_t body = text.find("<body");
    const std::size_t tagEnd = body == more ? more : text.find('>', body);
    const std::size_t first = tagEnd == more ? more : text.find_first_not_of(" \t\r\n\f", tagEnd + 1);
    if (first == more)
        return more;
    const std::string_view rest = text.substr(first);
    if (!rest.starts_with(contentsStart))
        return contentsStart.starts_with(rest) ? more : first;
    // Everything inside the contents is escaped, so its first "</nav>" is its end.
    const std::size_t end = text.find(contentsEnd, first);
    return end == more ? more : end + contentsEnd.size();
}

std::string PageFacts::Read(const std::string &path, PageFacts &facts)
{
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::strerror(errno);
    // The page may run to many megabytes; the facts sit at its start.
    std::string text;
    std::size_t length = std::string::npos;
    char chunk[65536];
    // The loop also stops at end of file, leaving length as npos.
    while (length == std::string::npos) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        if (got == 0)
            break;
        text.append(chunk, got);
        length = FactsLength(text);
    }
    // A read error is reported instead of returning facts taken from a partial text.
    if (std::ferror(file.get()))
        return std::strerror(errno);
    // When length is npos, substr takes the whole text read so far.
    facts = FromText(std::string_view(text).substr(0, length));
    return {};
}
