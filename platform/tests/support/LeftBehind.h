#pragma once

// What processes that have ended leave behind, made by a child that ends at
// once, for tests of the clean-ups that come after them.

#include <QString>

class LeftBehind {
public:
    // The stamp ("<pid>-<start>") of a process that has ended.
    static QString endedProcessStamp();
    // The name of a marked folder (platform::MarkedFolder) made in the parent
    // by a process that has ended; empty when none could be made.
    static QString markedFolder(const QString& parent, const QString& prefix);
};
