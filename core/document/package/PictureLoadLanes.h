#pragma once

#include <QString>

#include <functional>

namespace kestrom {

// The threads that read and decode the pictures brought into documents, in
// lanes, so that no load waits behind one that is slow for a reason of its
// own. The user's loads (the open panel, drops, pastes, the desktop's
// Services) never share a lane with those other programs asked for over the
// bus; and in each, raster pictures the program decodes itself never wait
// behind documents a picture worker reads (PDF, Illustrator and HEIC
// pages), whose opening may take as long as its deadline. Other programs
// take turns in their lanes, and their requests to the picture workers run
// in the background (platform::PictureRequestPriority). A package's read
// (its settings and its picture) has a lane of its own too: the user's
// share the document work queue with their saves, as they always did,
// where other programs' take turns apart from them.
class PictureLoadLanes {
public:
    enum class Lane { raster, worker, package };

    // Runs the load's work in its lane; `program` names the program that
    // asked for it (its bus name), empty for the user.
    static void run(const QString& program, Lane lane, std::function<void()> work);
    // Waits until every load started has returned, a raster lane's work
    // that moved on to a worker lane included.
    static void waitForDone();
};

} // namespace kestrom
