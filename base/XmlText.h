#pragma once

#include <QString>

// Text bound for an XML or XHTML file.

// The text without the characters XML 1.0 cannot carry at all, not even as
// references: C0 controls other than tab and line ends, U+FFFE and U+FFFF.
QString XmlAllowedText(const QString &text);
// The allowed text with "&", "<", ">", '"' and "'" written as references, for
// element content and attribute values alike.
QString XmlEscaped(const QString &text);
// Whether markup shows anything besides its tags: blanks, the converter's
// "&#160;" among them, show nothing.
bool MarkupShowsText(QStringView markup);
