#pragma once

#include <gumbo.h>

#include <QString>

#include <initializer_list>

// What the page writers ask of the HTML parser's tree.
namespace GumboNodes {

bool IsOneOf(GumboTag tag, std::initializer_list<GumboTag> tags);
// Elements that lay out as blocks in every browser's default style sheet.
bool IsBlock(GumboTag tag);
bool IsElement(const GumboNode *node);
const GumboNode *Child(const GumboNode *node, unsigned int index);
QString Utf8(const char *text);
QString Utf8(GumboStringPiece piece);
// The id attribute of an element; empty for other nodes.
QString IdOf(const GumboNode *node);
// The value of an attribute of an element, empty when it has none.
QString AttributeOf(const GumboNode *node, const char *name);
// Whether the node or anything in it shows on the page: text, a picture, a rule or a table.
bool Shows(const GumboNode *node);

} // namespace GumboNodes
