#pragma once

#include "core/document/job/PictureLoadPolicy.h"

#include <QString>
#include <QVariantMap>

namespace kestrom {

// What kind of picture a script's call brings, told before anything of it
// is decoded: whether picture data of a type is a picture at all, and the
// lane its load runs in (documents a picture worker reads, or raster
// pictures the program decodes itself).
class ScriptedPictureKind {
public:
    static bool isPictureMimeType(const QString& mimeType);
    // Told by the name of the file the arguments name; bytes named
    // otherwise still load, counted in the lane their name gives.
    static PictureLoadPolicy::Lane laneOfFile(const QVariantMap& arguments);
};

} // namespace kestrom
