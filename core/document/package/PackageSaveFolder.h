#pragma once

#include "platform/MarkedFolder.h"

#include <QString>
#include <QStringList>

namespace kestrom {

// The folder a save of a package writes in: a marked folder beside the
// package (platform::MarkedFolder) named ".<package name>.saving-" and six
// random letters. It holds the new package, "package", while it is written
// and, where the file system cannot exchange two names at once, the old one,
// "replaced", while the new one takes its name. A save that ends leaves
// nothing; what a killed one leaves goes at the next open of the package and
// the next start, and a package it left missing is put back first.
class PackageSaveFolder {
public:
    // Made and locked beside the package; throws
    // DocumentFileError::unsavableDocument.
    explicit PackageSaveFolder(const QString& package);
    // Removes the folder with what it holds: the old package once the new one
    // took its place, or what a failed save wrote.
    ~PackageSaveFolder();
    PackageSaveFolder(const PackageSaveFolder&) = delete;
    PackageSaveFolder& operator=(const PackageSaveFolder&) = delete;

    // Where the new package is written.
    QString packagePath() const;
    // Puts the new package in the package's place. The old one stays whole
    // until the new one has its name, and comes back when the new one cannot
    // take it. Throws DocumentFileError::unsavableDocument.
    void swapIn();

    // Puts back the package at the path, when it is missing because a save
    // was killed between the two renames of a file system without exchange:
    // the newest complete state such saves left beside it. True when it did.
    // Any thread.
    static bool putBack(const QString& package);
    // Removes what killed saves of the package left beside it, after putting
    // the package back if it is missing; true when it was put back. What a
    // save under way holds stays. Any thread; failures are ignored.
    static bool removeLeftovers(const QString& package);
    // The same for every package in the folder; the packages put back.
    static QStringList removeLeftoversIn(const QString& folder);

private:
    QString m_package;
    platform::MarkedFolder m_folder;
    // The old package could not come back after a failed swap: it stays in
    // the folder, where putBack finds it.
    bool m_keep = false;
};

} // namespace kestrom
