#pragma once

#include "engine/Notification.h"

#include <QString>

// What the owner decides for one run: where the results go and who hears how
// it goes. Start takes a copy, so the owner may change its own between runs.
struct RunSettings {
    // The folder that receives the results when besideSource is off.
    QString outputFolder;
    // When set, each result goes into the folder of its own source file.
    bool besideSource = false;
    // The notification handler; may be null, then every AskOverwrite is refused.
    NotifyCallback notify = nullptr;
    // Handed back unchanged as the first argument of notify.
    void *notifyContext = nullptr;
    // How many jobs are converted at the same time (1: one after the other).
    // A runner without a converter factory converts one at a time whatever
    // this says. With more than one, notifications come from several threads
    // at once; those of one job still come in their order, from one thread.
    int parallelJobs = 1;
};
