/*
 * Builds the default settings of a conversion: the two paths, a top rule over two lines and a
 * bottom rule over one, each enabled. Their patterns are written with real CR and LF characters
 * and stored with those turned into "\r" and "\n" escapes by EscapeControls.
 */
#include "html/ConversionOptions.h"


namespace {

// A bold chapter number (Roman or decimal) above or below a line of text.
const QString topPattern = QStringLiteral(
    "(<b>[IVX0-9]*?</b><br>\r\n[^<]*?<br>\r\n)|([^<]*?<br>\r\n<b>[IVX0-9]*?</b><br>\r\n)");
// A bold page-number line.
const QString bottomPattern = QStringLiteral("<b>[IVX0-9]*?</b><br>");

std::unique_ptr<LineRule> MakeRule(int lineCount, const QString &pattern)
{
    auto rule = std::make_unique<LineRule>();
    rule->enabled = true;
    // The count matches the pattern: the top pattern spans two "<br>\r\n" line ends, the bottom
    // one a single line.
    rule->lineCount = lineCount;
    rule->pattern = ConversionOptions::EscapeControls(pattern);
    return rule;
}

}

ConversionOptions::ConversionOptions(const QString &sourcePath, const QString &outputPath)
    : sourcePath(sourcePath)
    , outputPath(outputPath)
    , topRule(MakeRule(2, topPattern))
    , bottomRule(MakeRule(1, bottomPattern))
{
}

QString ConversionOptions::EscapeControls(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\n', QStringLiteral("\\n"));
    escaped.replace(u'\r', QStringLiteral("\\r"));
    escaped.replace(u'\t', QStringLiteral("\\t"));
    return escaped;
}
