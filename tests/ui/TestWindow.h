#pragma once

#include "ScriptedConverter.h"
#include "engine/KindleEpubEng.h"
#include "ui/CLeafbindDlg.h"

#include <QStringList>

// The main window over an engine with a scripted conversion, with its message
// boxes answered by the test: every message is recorded, and questions take
// the queued answers (Yes when none is queued).
class TestWindow : public CLeafbindDlg
{
public:
    TestWindow() : CLeafbindDlg(std::make_unique<KindleEpubEng>(std::make_unique<ScriptedConverter>())) {}

    QStringList messages;
    QList<QMessageBox::StandardButton> answers;

protected:
    QMessageBox::StandardButton ShowMessage(const QString &text, QMessageBox::StandardButtons buttons) override
    {
        messages << text;
        if (!(buttons & QMessageBox::Yes))
            return QMessageBox::Ok;
        return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
    }
};
