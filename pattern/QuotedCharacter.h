#pragma once

#include <QString>

// A pattern or text character as dumps show it: 'a', '\n', '\0' (the end of text), or U+00E9 beyond printable ASCII.
QString QuotedCharacter(char16_t c);
