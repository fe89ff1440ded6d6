#include "engine/KindleEpubEng.h"

KindleEpubEng::~KindleEpubEng()
{
    FinishWorker();
}

QString KindleEpubEng::InputExtensions() const
{
    return QStringLiteral("azw");
}

QString KindleEpubEng::OutputExtension() const
{
    return QStringLiteral("epub");
}

QString KindleEpubEng::FileFilter() const
{
    return QStringLiteral("Files (*.azw)");
}
