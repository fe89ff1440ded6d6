// The HTML and CSS filter of mobi2html: two parts of a book, a style sheet
// flow and a table of contents (the input's pieces, split at zero bytes) made
// into the page, which is then read back as the renderer would read it. The
// page must hold nothing that runs, nothing that loads from outside the book
// and no style sheet the filter would still change.
#include "BookPage.h"
#include "CssFilter.h"
#include "LocalReferences.h"

#include <gumbo.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Prints the kind of failure, the offending detail and the whole page, then aborts, so the fuzzer
// keeps the input as a crash.
[[noreturn]] void Fail(const char *what, const QString &detail, const QString &page)
{
    std::fprintf(stderr, "%s: %s\n--- page ---\n%s\n", what, qPrintable(detail), qPrintable(page));
    std::abort();
}

// Elements that run code, embed other documents or media, change the base of references or load
// style sheets. Any of them fails the check, except meta tags directly inside head.
bool IsForbidden(GumboTag tag)
{
    for (const GumboTag forbidden :
         {GUMBO_TAG_SCRIPT, GUMBO_TAG_IFRAME, GUMBO_TAG_FRAME, GUMBO_TAG_FRAMESET, GUMBO_TAG_OBJECT, GUMBO_TAG_EMBED,
          GUMBO_TAG_APPLET, GUMBO_TAG_BASE, GUMBO_TAG_LINK, GUMBO_TAG_META, GUMBO_TAG_INPUT, GUMBO_TAG_AUDIO,
          GUMBO_TAG_VIDEO, GUMBO_TAG_TEMPLATE}) {
        if (tag == forbidden)
            return true;
    }
    return false;
}

bool IsKeptLink(const QString &href)
{
    const QString value = href.trimmed();
    return value.startsWith(u'#') || value.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive)
        || value.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive)
        || value.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
}

// Holds only a reference to the page, for Fail's report, so it must not outlive the string it was
// built from.
class PageCheck
{
public:
    explicit PageCheck(const QString &page)
        : page(page)
    {
    }

    void Run()
    {
        const QByteArray bytes = page.toUtf8();
        // Gumbo parses the bytes as an HTML5 parser does, so the check sees the tree a renderer
        // would build, not the text the filter wrote.
        GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, bytes.constData(), std::size_t(bytes.size()));
        CheckTree(output->root);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }

private:
    void CheckTree(const GumboNode *root)
    {
        // An explicit stack walks the tree, so deeply nested input cannot exhaust the call stack.
        QList<const GumboNode *> stack{root};
        while (!stack.isEmpty()) {
            const GumboNode *node = stack.takeLast();
            if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
                continue;
            CheckElement(node);
            const GumboVector &children = node->v.element.children;
            for (unsigned int i = 0; i < children.length; ++i)
                stack.append(static_cast<const GumboNode *>(children.data[i]));
        }
    }

    void CheckElement(const GumboNode *node)
    {
        const GumboElement &element = node->v.element;
        // The page's own head: its character set and its rule against loading anything.
        const bool ownMeta = element.tag == GUMBO_TAG_META && node->parent->v.element.tag == GUMBO_TAG_HEAD;
        // A meta tag is allowed only when its parent is head.
        if (IsForbidden(element.tag) && !ownMeta)
            Fail("forbidden element", Utf8(gumbo_normalized_tagname(element.tag)), page);
        if (element.tag == GUMBO_TAG_STYLE)
            CheckStyleText(node);
        // Attributes on SVG or MathML elements also get the style check in CheckAttribute, because
        // presentation attributes can hold url(...).
        const bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
        for (unsigned int i = 0; i < element.attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            // Names are compared in lower case, so ONLOAD and onload fail alike.
            CheckAttribute(Utf8(attribute->name).toLower(), Utf8(attribute->value), element.tag, html);
        }
    }

    void CheckAttribute(const QString &name, const QString &value, GumboTag tag, bool html)
    {
        const QString detail = name + QStringLiteral("=\"") + value + u'"';
        // Event handlers, source lists and form targets fail whatever their value.
        if (name.startsWith(QStringLiteral("on")) || name == u"srcset" || name == u"action" || name == u"formaction")
            Fail("forbidden attribute", detail, page);
        if (name == u"href" || name == u"xlink:href") {
            const bool link = html && (tag == GUMBO_TAG_A || tag == GUMBO_TAG_AREA);
            if (link ? !IsKeptLink(value) : !LocalReferences::IsLocal(value))
                Fail("reference out of the book", detail, page);
            return;
        }
        // Any other attribute LocalReferences reports as loading must point inside the book.
        if (LocalReferences::IsLoadingAttribute(name)) {
            if (!LocalReferences::IsLocal(value))
                Fail("reference out of the book", detail, page);
            return;
        }
        // A style attribute, or an SVG presentation attribute such as fill="url(...)".
        if ((name == u"style" || !html) && CssFilter::KeepLocal(value) != value)
            Fail("style the filter still changes", detail, page);
    }

    void CheckStyleText(const GumboNode *node)
    {
        QString css;
        // The style's text is the concatenation of its text children. An element child means the
        // parser did not read the content as raw text, and that fails.
        const GumboVector &children = node->v.element.children;
        for (unsigned int i = 0; i < children.length; ++i) {
            const auto *child = static_cast<const GumboNode *>(children.data[i]);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                css += Utf8(child->v.text.text);
            else if (child->type == GUMBO_NODE_ELEMENT)
                Fail("markup inside a style element", Utf8(gumbo_normalized_tagname(child->v.element.tag)), page);
        }
        // The CSS must be a fixed point of the filter: running KeepLocal again must not change it.
        if (CssFilter::KeepLocal(css) != css)
            Fail("style the filter still changes", css, page);
    }

    const QString &page;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    // The pieces are split at zero bytes. value() gives an empty array for a piece that is
    // missing, so short input yields an empty flow or contents.
    const QList<QByteArray> pieces = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size)).split('\0');
    std::vector<MobiBook::File> parts{{QStringLiteral("part00000.html"), pieces.value(0)}};
    // The second part exists only when the input holds at least one zero byte.
    if (pieces.size() > 1)
        parts.push_back({QStringLiteral("part00001.html"), pieces.value(1)});
    const std::vector<MobiBook::File> flows{{QStringLiteral("flow00001.css"), pieces.value(2)}};
    const BookPage page({QStringLiteral("Title"), {QStringLiteral("Author")}, QStringLiteral("2020-01-02"),
                         QStringLiteral("en")},
                        std::move(parts), flows, pieces.value(3), std::nullopt);
    const QString html = page.Html();
    PageCheck(html).Run();
    return 0;
}
