#pragma once

#include <string>
#include <vector>

namespace platform {

// What a picture worker sees of the file system once it is confined: an
// empty root of its own where only what drawing takes is bound, read-only
// (the worker and its libraries, the font configuration, fonts and their
// caches, the PDF library's data, colour profiles), a few devices that
// hold nothing, and a /proc of its own process namespace. No file of the
// user's besides their fonts, font settings and colour profiles: a library
// loaded from outside the system's folders and the program's own is shown
// as its file alone, and a folder a variable names only where it lies
// among them. The file layer (PictureWorkerFileLayer) lets the worker read
// the same list.
class PictureWorkerRoot {
public:
    // A file or folder to show at `path`: what `path` leads to in the
    // user's file system (`source`, its symbolic links followed), or for a
    // link in the root folder (/lib to usr/lib) the same link.
    struct Shown {
        std::string path;
        std::string source;
    };

    // What to show; gathered in the user's environment before the worker
    // leaves it, once the decoders' module is loaded, without what does
    // not exist.
    static std::vector<Shown> shownPaths();

    // Takes out of the environment the font configuration its variables
    // name where it is not shown, so that the font library falls back on
    // the system's rather than finding none.
    static void forgetUnshownFontConfiguration(const std::vector<Shown>& paths);

    // Makes the root in a mount namespace of its own and moves into it;
    // the process must be the first of a process namespace of its own, so
    // that /proc shows it alone. False when a step failed: `step` names
    // it, errno tells why.
    static bool enter(const std::vector<Shown>& paths, const char** step);
};

} // namespace platform
