/*
 * Renders a compiled program as text, one line per instruction numbered by its index, with the
 * lines joined by newlines.
 */
#include "pattern/PatternProgram.h"

#include <QStringList>

QString PatternProgram::Dump() const
{
    QStringList lines;
    for (std::size_t i = 0; i < instructions.size(); ++i)
        lines.append(QString::number(i) + QStringLiteral(": ") + instructions[i].Dump());
    return lines.join(QLatin1Char('\n'));
}
