#pragma once

#include "base/Error.h"

#include <ostream>

// Failure messages show an Error as its message.
inline void PrintTo(const Error &error, std::ostream *os)
{
    *os << '"' << error.Message().toStdString() << '"';
}

inline void PrintTo(ErrorCode code, std::ostream *os)
{
    *os << Error::Describe(code).toStdString();
}
