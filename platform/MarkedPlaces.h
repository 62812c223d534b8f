#pragma once

#include <QString>

#include <functional>

namespace platform {

// The folders beside a user's files in which this process makes marked
// folders (its saves), noted in the program's data folder before the first
// is made there, so that the next start finds what a process killed
// meanwhile left behind, wherever it saved. Each process notes its places in
// a marked folder of its own there, held while it runs.
class MarkedPlaces {
public:
    // Where this process notes its places from now on; empty: nowhere.
    static void setFolder(const QString& folder);
    // Notes the place, once per process; any thread. A place that cannot be
    // noted is told on standard error; what is made there works as well.
    static void note(const QString& place);
    // Runs `visit` for each place noted by a process that has ended, then
    // removes that process's notes. Any thread.
    static void visitLeftBehind(const QString& folder,
                                const std::function<void(const QString& place)>& visit);
};

} // namespace platform
