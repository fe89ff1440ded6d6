#pragma once

#include "html/LineRule.h"

#include <QString>

#include <memory>

// The settings of one conversion that the split reads.
class ConversionOptions
{
public:
    // Stores the two paths and makes the default line rules, their patterns
    // written with escaped control characters.
    ConversionOptions(const QString &sourcePath, const QString &outputPath);
    virtual ~ConversionOptions() = default;

    // Control characters written as escapes: LF as "\n", CR as "\r", TAB as "\t".
    static QString EscapeControls(const QString &text);

    QString sourcePath;
    QString outputPath;
    // The page file to split; set by the pipeline before the split.
    QString splitInput;
    // The book's block structure the extraction wrote beside its page; with
    // none the printed lines stay lines.
    QString structurePath;
    // Size in bytes at which the chapter writer starts a new part.
    int partSizeLimit = 102400;
    // Running head of two lines at the top of a page.
    std::unique_ptr<LineRule> topRule;
    // Page-number line at the bottom of a page.
    std::unique_ptr<LineRule> bottomRule;
};
