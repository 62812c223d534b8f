#pragma once

#include "core/document/package/KeptVersion.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace kestrom {

// The folder that holds the kept versions of the open documents, one marked
// folder each (platform::MarkedFolder), named after the package's path and a
// random part, so that two processes with the same package each keep their
// own. A version whose process ended without closing its document (a crash)
// stays: the next opening of the same package, still as that process left
// it, takes it back, and it is the only copy of the package as last saved
// once the package changed. What nobody holds is bounded (Limits), the
// oldest going first.
class KeptVersions {
public:
    // "<data folder>/Kept Versions"; empty when the user has no data folder.
    static QString standardFolder();
    // How long a version nobody holds stays.
    static constexpr int staleDays = 30;
    // What the versions nobody holds may take: the newest of each package and
    // their bytes altogether, newest first.
    struct Limits {
        int versionsPerPackage = 3;
        qint64 bytes = qint64(2) << 30;
    };

    explicit KeptVersions(QString folder);
    KeptVersions(QString folder, Limits limits);
    const QString& folder() const { return m_folder; }

    // The version of the package at the path, which the document has just
    // read in the state the fingerprint gives: one left by a process that
    // ended with the package in that state is taken back, else the package
    // is copied. Any thread. Throws platform::Error when nothing can be kept.
    std::unique_ptr<KeptVersion> keep(const QString& package, const PackageFingerprint& read) const;

    // Removes, of what nobody holds, what is of no use: copies a process
    // never finished, versions the same as their package, versions older
    // than staleDays, and beyond the limits, the oldest. What a running
    // process holds, and what is not a marked folder of the program's, stays.
    // Any thread; the number of versions and copies removed.
    int removeStale(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

private:
    // Removes the version, if it still has the record it was judged by.
    bool removeIfStill(const QString& name, const KeptVersion::Record& record) const;
    QString namePrefix(const QString& package) const;
    std::unique_ptr<KeptVersion> takeBack(const QString& package,
                                          const PackageFingerprint& read) const;
    std::unique_ptr<KeptVersion> copy(const QString& package, const PackageFingerprint& read) const;

    QString m_folder;
    Limits m_limits;
};

} // namespace kestrom
