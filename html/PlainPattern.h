#pragma once

#include <QString>

// The pattern with every named group «(?<name>.*?)» replaced by a lazy run of any characters.
QString PlainPattern(const QString &pattern);
