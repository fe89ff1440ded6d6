#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// The batch's progress on a terminal: one line, redrawn in place and never as
// wide as the terminal, so that it neither wraps nor leaves a trail.
class ProgressBar
{
public:
    // A bar drawn on the terminal behind the stream.
    explicit ProgressBar(std::FILE *terminal);

    // The line for a terminal of `columns` columns: the bar, the percent, the
    // books ended of all, then the names of those being converted, cut so that
    // it takes at most columns - 1 (a line as wide as the terminal wraps on some).
    static QString Render(int columns, int percent, int ended, int total, const QStringList &converting);
    // The columns of the terminal behind the file descriptor; COLUMNS when it
    // cannot tell, 80 when neither can.
    static int TerminalColumns(int fd);
    // The display columns of the text (two for a wide character, none for a combining mark).
    static int ColumnsOf(const QString &text);

    // Draws the line in place of the last one, at the terminal's width of now.
    void Show(int percent, int ended, int total, const QStringList &converting);
    // Removes the line, leaving the cursor at its start.
    void Clear();

private:
    std::FILE *terminal;
    bool shown = false;
};
