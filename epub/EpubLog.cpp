/*
 * Defines the logging category through which the package writers report diagnostics.
 */
#include "epub/EpubLog.h"

Q_LOGGING_CATEGORY(lcEpub, "quillfold.epub")
