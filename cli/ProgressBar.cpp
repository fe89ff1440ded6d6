#include "cli/ProgressBar.h"

#include <QByteArray>

#include <algorithm>
#include <cwchar>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kFallbackColumns = 80;
constexpr int kLongestBar = 30;
// Below this, a bar says less than the percent beside it and is left out.
constexpr int kShortestBar = 5;

int ColumnsOfCharacter(char32_t character)
{
    const int columns = ::wcwidth(wchar_t(character));
    // Control and unassigned characters show as something on most terminals.
    return columns < 0 ? 1 : columns;
}

// The text cut to at most `columns` display columns, never inside a character.
QString FitColumns(const QString &text, int columns)
{
    int used = 0;
    qsizetype end = 0;
    for (const char32_t character : text.toUcs4()) {
        used += ColumnsOfCharacter(character);
        if (used > columns)
            break;
        end += QChar::requiresSurrogates(character) ? 2 : 1;
    }
    return text.left(end);
}

} // namespace

ProgressBar::ProgressBar(std::FILE *terminal) : terminal(terminal)
{
}

QString ProgressBar::Render(int columns, int percent, int ended, int total, const QStringList &converting)
{
    const int room = columns - 1;
    const QString figures = QStringLiteral("%1% %2/%3").arg(percent, 3).arg(ended).arg(total);
    // The bar takes at most half of what the figures leave.
    const int barWidth = std::min(kLongestBar, (room - int(figures.size()) - 3) / 2);
    QString line;
    if (barWidth >= kShortestBar) {
        const int filled = percent * barWidth / 100;
        line = u'[' + QString(filled, u'#') + QString(barWidth - filled, u'.') + QStringLiteral("] ");
    }
    line += figures;
    if (!converting.isEmpty())
        line += QStringLiteral("  ") + converting.join(QStringLiteral(", "));
    return FitColumns(line, std::max(room, 0));
}

int ProgressBar::TerminalColumns(int fd)
{
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    const int fromEnvironment = qEnvironmentVariableIntValue("COLUMNS");
    return fromEnvironment > 0 ? fromEnvironment : kFallbackColumns;
}

int ProgressBar::ColumnsOf(const QString &text)
{
    int columns = 0;
    for (const char32_t character : text.toUcs4())
        columns += ColumnsOfCharacter(character);
    return columns;
}

// The width is asked for at every redraw, so a terminal made narrower meanwhile
// gets a line that fits it.
void ProgressBar::Show(int percent, int ended, int total, const QStringList &converting)
{
    const QString line = Render(TerminalColumns(fileno(terminal)), percent, ended, total, converting);
    std::fprintf(terminal, "\r\033[K%s", line.toLocal8Bit().constData());
    std::fflush(terminal);
    shown = true;
}

void ProgressBar::Clear()
{
    if (!shown)
        return;
    std::fprintf(terminal, "\r\033[K");
    std::fflush(terminal);
    shown = false;
}
