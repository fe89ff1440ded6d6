#include "GumboNodes.h"

namespace GumboNodes {

bool IsOneOf(GumboTag tag, std::initializer_list<GumboTag> tags)
{
    for (const GumboTag t : tags) {
        if (t == tag)
            return true;
    }
    return false;
}

bool IsBlock(GumboTag tag)
{
    return IsOneOf(tag, {GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE,
                         GUMBO_TAG_CENTER, GUMBO_TAG_DD, GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV,
                         GUMBO_TAG_DL, GUMBO_TAG_DT, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,
                         GUMBO_TAG_FOOTER, GUMBO_TAG_FORM, GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4,
                         GUMBO_TAG_H5, GUMBO_TAG_H6, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_HR,
                         GUMBO_TAG_LI, GUMBO_TAG_MAIN, GUMBO_TAG_MENU, GUMBO_TAG_NAV, GUMBO_TAG_OL, GUMBO_TAG_P,
                         GUMBO_TAG_PRE, GUMBO_TAG_SECTION, GUMBO_TAG_TABLE, GUMBO_TAG_UL, GUMBO_TAG_LISTING,
                         GUMBO_TAG_XMP});
}

bool IsElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

const GumboNode *Child(const GumboNode *node, unsigned int index)
{
    return static_cast<const GumboNode *>(node->v.element.children.data[index]);
}

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

QString Utf8(GumboStringPiece piece)
{
    return QString::fromUtf8(piece.data, qsizetype(piece.length));
}

QString AttributeOf(const GumboNode *node, const char *name)
{
    if (!IsElement(node))
        return {};
    const GumboAttribute *attribute = gumbo_get_attribute(&node->v.element.attributes, name);
    return attribute ? Utf8(attribute->value) : QString();
}

QString IdOf(const GumboNode *node)
{
    return AttributeOf(node, "id");
}

bool Shows(const GumboNode *node)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA)
        return true;
    if (!IsElement(node))
        return false;
    const GumboTag tag = node->v.element.tag;
    if (IsOneOf(tag, {GUMBO_TAG_IMG, GUMBO_TAG_SVG, GUMBO_TAG_HR, GUMBO_TAG_TABLE}))
        return true;
    const GumboVector &children = node->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        if (Shows(Child(node, i)))
            return true;
    }
    return false;
}

} // namespace GumboNodes
