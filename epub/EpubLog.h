#pragma once

#include <QLoggingCategory>

// Diagnostics of the package writers.
Q_DECLARE_LOGGING_CATEGORY(lcEpub)
