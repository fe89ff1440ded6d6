#pragma once

#include <QString>

// Keeps a style sheet from loading anything outside the book. The text is
// read as a browser's CSS tokenizer reads it (comments, strings, escapes, url
// tokens), so an address spelt with escapes ("\75 rl(...)", "@\69mport") is
// seen for what it is. What would load from outside the page's folder goes:
// a url() becomes `none`, an @import its whole rule, an image-set() or src()
// naming such a file `none`. Everything else is copied as written.
class CssFilter
{
public:
    static QString KeepLocal(const QString &css);
    // The style sheet as the text of an HTML style element: "</style" would
    // end the element early, so its "/" is escaped, which CSS reads the same.
    // No other "</" is touched: "</*" starts a comment.
    static QString InStyleElement(const QString &css);
};
