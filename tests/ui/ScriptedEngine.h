#pragma once

#include "engine/KindleEpubEng.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

// An engine whose conversion follows the source's name instead of converting:
// "fail" in the name fails with a reason, "wait" waits for a stop request;
// any other file goes through six progress steps and gets a small result.
class ScriptedEngine : public KindleEpubEng
{
public:
    ~ScriptedEngine() override { FinishWorker(); }

protected:
    bool Convert(const QString &source, const QString &output) override
    {
        const QString name = QFileInfo(source).fileName();
        if (name.contains("fail")) {
            SetFailureReason("mobi2html: the book is damaged");
            return false;
        }
        if (name.contains("wait")) {
            while (runState == EngineState::Running)
                QThread::msleep(5);
            SetFailureReason("the converting was stopped");
            return false;
        }
        const int subStep = progressStep / 6;
        for (int stage = 1; stage <= 6; ++stage) {
            progressPos = progressBase + stage * subStep;
            SetItemState(currentIndex, ItemState::Progress);
        }
        QFile file(output);
        return file.open(QIODevice::WriteOnly) && file.write("converted") > 0;
    }
};
