#include "CssFilter.h"

#include "LocalReferences.h"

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

    bool StartsName() const
    {
        if (IsNameStart(Peek()) || ValidEscape())
            return true;
        return Peek() == u'-' && (IsNameStart(Peek(1)) || Peek(1) == u'-' || ValidEscape(1));
    }

    void Step()
    {
        const qsizetype start = at;
        if (Peek() == u'/' && Peek(1) == u'*') {
            SkipComment();
            out += QStringView(text).mid(start, at - start);
        } else if (Peek() == u'"' || Peek() == u'\'') {
            ReadString();
            out += QStringView(text).mid(start, at - start);
        } else if (Peek() == u'@' && (++at, StartsName())) {
            const QString name = ReadName();
            if (name.compare(u"import", Qt::CaseInsensitive) == 0)
                FilterImport(start);
            else
                out += QStringView(text).mid(start, at - start);
        } else if (StartsName()) {
            const QString name = ReadName();
            if (Peek() != u'(') {
                out += QStringView(text).mid(start, at - start);
                return;
            }
            ++at;
            if (name.compare(u"url", Qt::CaseInsensitive) == 0)
                FilterUrl(start);
            else if (TakesAddressStrings(name))
                FilterAddressFunction(start);
            else
                out += QStringView(text).mid(start, at - start);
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

    // "url(" has been read; keeps the whole url() when its address is local.
    void FilterUrl(qsizetype start)
    {
        SkipWhitespace();
        QString address;
        bool readable = true;
        if (Peek() == u'"' || Peek() == u'\'') {
            address = ReadString();
            SkipWhitespace();
            readable = Peek() == u')';
        } else {
            while (at < text.size() && text[at] != u')') {
                const QChar c = text[at];
                if (IsWhitespace(c)) {
                    SkipWhitespace();
                    readable = readable && Peek() == u')';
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
        if (readable && LocalReferences::IsLocal(address))
            out += QStringView(text).mid(start, at - start);
        else
            out += QStringLiteral("none");
    }

    // A function such as image-set(): kept only when every address string in it is local.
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
                    const qsizetype before = out.size();
                    FilterUrl(at);
                    local = local && !out.mid(before).startsWith(QStringLiteral("none"));
                    out.truncate(before);
                }
            } else {
                depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
                ++at;
            }
        }
        if (local)
            out += QStringView(text).mid(start, at - start);
        else
            out += QStringLiteral("none");
    }

    // "@import" has been read: the rule stays only when it imports a local sheet.
    void FilterImport(qsizetype start)
    {
        const qsizetype filtered = out.size();
        SkipWhitespace();
        bool local = false;
        if (Peek() == u'"' || Peek() == u'\'') {
            local = LocalReferences::IsLocal(ReadString());
        } else if (StartsName()) {
            const QString name = ReadName();
            if (Peek() == u'(' && name.compare(u"url", Qt::CaseInsensitive) == 0) {
                ++at;
                FilterUrl(at);
                local = !out.mid(filtered).startsWith(QStringLiteral("none"));
                out.truncate(filtered);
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
            out += QStringView(text).mid(start, at - start);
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
