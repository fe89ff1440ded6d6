#include "CssFilter.h"

#include "LocalReferences.h"

#include <QRegularExpression>

namespace {

// Functions whose string arguments are addresses the renderer loads.
bool TakesAddressStrings(const QString &name)
{
    for (const char *function : {"image-set", "-webkit-image-set", "image", "cross-fade", "-webkit-cross-fade", "src"}) {
        if (name.compare(QLatin1String(function), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

uint HexValue(QChar c)
{
    const char16_t u = c.unicode();
    return u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
}

bool IsNewline(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsWhitespace(QChar c)
{
    return c == u' ' || c == u'\t' || IsNewline(c);
}

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}

bool IsNameCharacter(QChar c)
{
    return IsNameStart(c) || c.isDigit() || c == u'-';
}

// Reads the CSS text from left to right, as a browser's tokenizer does, and
// writes it again without what would load from outside the book.
class Reader
{
public:
    explicit Reader(const QString &css)
        : text(css)
    {
        out.reserve(css.size());
    }

    QString Filtered()
    {
        while (at < text.size())
            Step();
        return std::move(out);
    }

private:
    QChar Peek(qsizetype offset = 0) const
    {
        return at + offset < text.size() ? text[at + offset] : QChar();
    }

    bool ValidEscape(qsizetype offset = 0) const
    {
        return Peek(offset) == u'\\' && at + offset + 1 < text.size() && !IsNewline(Peek(offset + 1));
    }

    bool StartsName(qsizetype offset = 0) const
    {
        if (IsNameStart(Peek(offset)) || ValidEscape(offset))
            return true;
        return Peek(offset) == u'-' && (IsNameStart(Peek(offset + 1)) || Peek(offset + 1) == u'-' || ValidEscape(offset + 1));
    }

    void Step()
    {
        const qsizetype start = at;
        if (Peek() == u'/' && Peek(1) == u'*') {
            SkipComment();
            Copy(start);
        } else if (Peek() == u'"' || Peek() == u'\'') {
            ReadString();
            Copy(start);
        } else if (Peek() == u'@' && StartsName(1)) {
            ++at;
            const QString name = ReadName();
            if (name.compare(u"import", Qt::CaseInsensitive) == 0)
                FilterImport(start);
            else
                Copy(start);
        } else if (StartsName()) {
            const QString name = ReadName();
            if (Peek() != u'(') {
                Copy(start);
                return;
            }
            ++at;
            if (name.compare(u"url", Qt::CaseInsensitive) == 0)
                Keep(start, ReadUrl());
            else if (TakesAddressStrings(name))
                FilterAddressFunction(start);
            else
                Copy(start);
        } else {
            out += text[at++];
        }
    }

    void SkipComment()
    {
        const qsizetype end = text.indexOf(QStringLiteral("*/"), at + 2);
        at = end < 0 ? text.size() : end + 2;
    }

    void SkipWhitespace()
    {
        while (at < text.size() && IsWhitespace(text[at]))
            ++at;
    }

    // The character an escape stands for; `at` is on the backslash.
    QString ReadEscape()
    {
        ++at;
        if (at >= text.size())
            return QString(QChar(0xFFFD));
        if (!IsHex(text[at]))
            return QString(text[at++]);
        uint code = 0;
        for (int digits = 0; digits < 6 && at < text.size() && IsHex(text[at]); ++digits)
            code = code * 16 + HexValue(text[at++]);
        if (Peek() == u'\r' && Peek(1) == u'\n')
            at += 2;
        else if (IsWhitespace(Peek()))
            ++at;
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString(QChar(0xFFFD));
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }

    QString ReadName()
    {
        QString name;
        while (at < text.size()) {
            if (ValidEscape())
                name += ReadEscape();
            else if (IsNameCharacter(text[at]))
                name += text[at++];
            else
                break;
        }
        return name;
    }

    // A quoted string; its value with escapes decoded. An unescaped line
    // break ends it as a browser ends a bad string.
    QString ReadString()
    {
        const QChar quote = text[at++];
        QString value;
        while (at < text.size()) {
            const QChar c = text[at];
            if (c == quote) {
                ++at;
                break;
            }
            if (IsNewline(c))
                break;
            if (c == u'\\') {
                if (at + 1 < text.size() && IsNewline(text[at + 1])) {
                    at += (text[at + 1] == u'\r' && Peek(2) == u'\n') ? 3 : 2;
                    continue;
                }
                value += ReadEscape();
                continue;
            }
            value += c;
            ++at;
        }
        return value;
    }

    // Past the ")" that closes the function whose contents start at `at`,
    // stepping over strings, comments and nested parentheses.
    void SkipToClose()
    {
        int depth = 1;
        while (at < text.size() && depth > 0) {
            const QChar c = text[at];
            if (c == u'"' || c == u'\'')
                ReadString();
            else if (c == u'/' && Peek(1) == u'*')
                SkipComment();
            else if (c == u'\\')
                ReadEscape();
            else {
                depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
                ++at;
            }
        }
    }

    // Writes the text from `start` to where the reading stands, as written.
    void Copy(qsizetype start)
    {
        out += QStringView(text).mid(start, at - start);
    }

    // The same, or `none` in its place when it would load from outside the book.
    void Keep(qsizetype start, bool local)
    {
        if (local)
            Copy(start);
        else
            out += QStringLiteral("none");
    }

    // The end of the sheet closes an open url( as a ")" does: the page writes
    // a line break after every sheet, so an address cut short at the end must
    // still read the same with that break behind it.
    bool ClosesUrl() const
    {
        return at >= text.size() || Peek() == u')';
    }

    // "url(" has been read: reads to past its ")"; whether its address is
    // local and written so that a browser reads the same address.
    bool ReadUrl()
    {
        SkipWhitespace();
        QString address;
        bool readable = true;
        if (Peek() == u'"' || Peek() == u'\'') {
            address = ReadString();
            SkipWhitespace();
            readable = ClosesUrl();
        } else {
            while (at < text.size() && text[at] != u')') {
                const QChar c = text[at];
                if (IsWhitespace(c)) {
                    SkipWhitespace();
                    readable = readable && ClosesUrl();
                    break;
                }
                if (c == u'"' || c == u'\'' || c == u'(' || (c == u'\\' && !ValidEscape())) {
                    readable = false;
                    break;
                }
                if (c == u'\\')
                    address += ReadEscape();
                else {
                    address += c;
                    ++at;
                }
            }
        }
        SkipToClose();
        return readable && LocalReferences::IsLocal(address);
    }

    // A function such as image-set(): kept only when every address in it is local.
    void FilterAddressFunction(qsizetype start)
    {
        bool local = true;
        int depth = 1;
        while (at < text.size() && depth > 0) {
            const QChar c = text[at];
            if (c == u'"' || c == u'\'') {
                local = LocalReferences::IsLocal(ReadString()) && local;
            } else if (c == u'/' && Peek(1) == u'*') {
                SkipComment();
            } else if (StartsName()) {
                const QString name = ReadName();
                if (Peek() == u'(' && name.compare(u"url", Qt::CaseInsensitive) == 0) {
                    ++at;
                    local = ReadUrl() && local;
                }
            } else {
                depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
                ++at;
            }
        }
        Keep(start, local);
    }

    // "@import" has been read: the rule stays only when it imports a local sheet.
    void FilterImport(qsizetype start)
    {
        SkipWhitespace();
        bool local = false;
        if (Peek() == u'"' || Peek() == u'\'') {
            local = LocalReferences::IsLocal(ReadString());
        } else if (StartsName()) {
            const QString name = ReadName();
            if (Peek() == u'(' && name.compare(u"url", Qt::CaseInsensitive) == 0) {
                ++at;
                local = ReadUrl();
            }
        }
        while (at < text.size() && text[at] != u';' && text[at] != u'{') {
            if (text[at] == u'"' || text[at] == u'\'')
                ReadString();
            else
                ++at;
        }
        if (at < text.size() && text[at] == u';')
            ++at;
        if (local)
            Copy(start);
    }

    const QString &text;
    qsizetype at = 0;
    QString out;
};

} // namespace

QString CssFilter::KeepLocal(const QString &css)
{
    return Reader(css).Filtered();
}

QString CssFilter::InStyleElement(const QString &css)
{
    static const QRegularExpression end(QStringLiteral("</(style)"), QRegularExpression::CaseInsensitiveOption);
    return QString(css).replace(end, QStringLiteral("<\\/\\1"));
}
