#pragma once

#include "platform/ProcessStamp.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// A folder the program makes for itself beside a user's files or in its data
// folder (a save under way, a kept version). It is always new, never one that
// was there, and holds a mark, a small file of the program's own, naming the
// process that made it (its stamp and host); it is locked while in use.
//
// Only a folder that carries the mark is ever taken for one of the program's,
// whatever its name: a clean-up takes a marked folder nobody holds and removes
// it without following a link or entering another file system, at any level.
class MarkedFolder {
public:
    static const QString markFileName; // ".lunvik-owner"
    // How long a folder whose owner cannot be told ended (a process of another
    // host, a mark that names nobody yet) is left to it.
    static constexpr qint64 unknownOwnerSeconds = 3600;

    MarkedFolder(MarkedFolder&& other) noexcept;
    MarkedFolder& operator=(MarkedFolder&& other) noexcept;
    MarkedFolder(const MarkedFolder&) = delete;
    MarkedFolder& operator=(const MarkedFolder&) = delete;
    // Unlocks the folder and leaves it where it is.
    ~MarkedFolder();

    // A new folder in the parent, named the prefix and six random letters,
    // marked as this process's and locked. Nothing, with errno set, when it
    // cannot be made.
    static std::optional<MarkedFolder> make(const QString& parent, const QString& prefix);
    // The folder of that name in the parent, locked for this process, when it
    // is the program's (no link, marked, of this user, on the parent's file
    // system and no mount point) and nobody holds it: its lock is free or,
    // on a file system without locks, its owner has ended. Nothing otherwise.
    static std::optional<MarkedFolder> take(const QString& parent, const QString& name);
    // The names in the folder, hidden ones too; nothing is looked at.
    static QStringList namesIn(const QString& folder);

    const QString& path() const { return m_path; }
    const QString& name() const { return m_name; }
    // The folder, open; -1 once removed.
    int descriptor() const { return m_folder; }

    // The process the mark named when the folder was made or taken; nothing
    // when it named none (a mark being written).
    const std::optional<ProcessStamp>& ownerStamp() const { return m_ownerStamp; }
    const QString& ownerHost() const { return m_ownerHost; }
    // Whether the owner is a process of this host that runs no more.
    bool ownerHasEnded() const;
    // When the mark was last written.
    const QDateTime& markedAt() const { return m_markedAt; }
    // Whether a taken folder is what a process left without finishing with
    // it: its owner has ended, or the mark is older than unknownOwnerSeconds.
    bool isLeftover(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // Names this process in the mark of a folder taken to be used again.
    bool claim();
    // Removes the folder with all it holds, `first` (names in it) before
    // everything else and the mark last, so that a removal cut short leaves
    // a folder still known as the program's. A link in it goes as a link; a
    // mount point in it stays, and so does the folder. False when anything
    // stayed. The folder is released either way.
    bool remove(const QStringList& first = {});
    // The bytes the file system gives what the folder holds, holes not
    // counted, within its file system.
    qint64 allocatedBytes() const;

private:
    MarkedFolder(QString parent, QString name, int parentFolder, int folder, int mark);
    void release();
    // Reads the owner from the mark; false when it is no mark of the program's.
    bool readMark();

    QString m_path;
    QString m_name;
    int m_parent = -1;
    int m_folder = -1;
    int m_mark = -1;
    // Counted among the folders this process holds.
    bool m_held = false;
    std::optional<ProcessStamp> m_ownerStamp;
    QString m_ownerHost;
    QDateTime m_markedAt;
};

} // namespace platform
