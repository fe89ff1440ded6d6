#pragma once

#include "TestFiles.h"
#include "engine/BookConverter.h"
#include "engine/JobControl.h"

#include <QFileInfo>
#include <QThread>

// A conversion that follows the source's name instead of converting:
// "fail" in the name fails with a reason, "wait" waits for a stop request;
// any other file goes through six progress steps and gets a small result.
class ScriptedConverter : public BookConverter
{
public:
    bool Convert(const QString &source, const QString &output, JobControl &job) override
    {
        const QString name = QFileInfo(source).fileName();
        if (name.contains("fail")) {
            job.SetFailureReason("mobi2html: the book is damaged");
            return false;
        }
        if (name.contains("wait")) {
            while (job.StillRunning())
                QThread::msleep(5);
            job.SetFailureReason("the converting was stopped");
            return false;
        }
        for (int stage = 0; stage < 6; ++stage)
            job.AdvanceStage();
        return WriteBytes(output, "converted");
    }

    void OnToolOutput(QByteArrayView) override {}
};
