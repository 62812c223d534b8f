#include "core/document/package/KeptVersions.h"

#include "core/document/package/DocumentFileError.h"
#include "core/document/package/DocumentPackage.h"
#include "core/document/package/FileContents.h"
#include "platform/MarkedFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrom {

namespace {

// Copies a plain file, link or not; what the source holds as holes stays
// holes, so that a sparse member takes no more room in the copy than in the
// package. Sets errno on failure.
bool copyFile(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        errno = EINVAL;
        return false;
    }
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 20);
    off_t offset = 0;
    while (ok && offset < st.st_size) {
        off_t data = ::lseek(in, offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                break; // only a hole is left
            }
            data = offset; // no hole support: everything is data
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) {
            hole = st.st_size;
        }
        for (off_t at = data; ok && at < hole;) {
            const ssize_t n = ::pread(in, buffer.data(),
                                      size_t(std::min<off_t>(hole - at, off_t(buffer.size()))), at);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (n == 0) {
                    errno = EIO; // shrunk meanwhile
                }
                ok = false;
                break;
            }
            for (ssize_t done = 0; ok && done < n;) {
                const ssize_t w = ::pwrite(out, buffer.data() + done, size_t(n - done), at + done);
                if (w < 0 && errno == EINTR) {
                    continue;
                }
                ok = w > 0;
                done += std::max<ssize_t>(w, 0);
            }
            at += n;
        }
        offset = hole;
    }
    ok = ok && ::ftruncate(out, st.st_size) == 0;
    // On disk before the record that names the copy is written.
    ok = ok && ::fsync(out) == 0;
    const int error = errno;
    ::close(in);
    ok = ::close(out) == 0 && ok;
    errno = error;
    return ok;
}

// Puts the folder's entries on disk. Sets errno on failure.
bool syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

// Copies what the package format holds: the settings, the picture and the
// thumbnail. Members it does not know are no part of the version (a save
// drops them too), and may be of any size. Sets errno on failure.
bool copyPackage(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) {
        return false;
    }
    const struct {
        QString name;
        qint64 maximum;
    } members[] = {
        {DocumentPackage::settingsFileName, DocumentPackage::maximumSettingsFileSize},
        {DocumentPackage::imageDataFileName, FileContents::maximumPictureFileSize},
        {DocumentPackage::quickLookFolderName + u'/' + DocumentPackage::thumbnailFileName,
         FileContents::maximumPictureFileSize},
    };
    for (const auto& member : members) {
        const QString source = QDir(from).filePath(member.name);
        const QFileInfo info(source);
        // No package the application opens has a larger one, nor a link,
        // nor one reached through a linked folder.
        if (!DocumentPackage::hasOwnFoldersTo(from, member.name) || !info.exists() ||
            info.isSymLink() || !info.isFile() || info.size() > member.maximum) {
            continue;
        }
        const QString target = QDir(to).filePath(member.name);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !copyFile(source, target)) {
            return false;
        }
    }
    const QString quickLook = QDir(to).filePath(DocumentPackage::quickLookFolderName);
    return (!QFileInfo(quickLook).isDir() || syncFolder(quickLook)) && syncFolder(to) &&
           syncFolder(QFileInfo(to).absolutePath());
}

// Held while this process takes and holds a version's lock for a moment
// only (cleanup), and while it looks for a version to take back.
std::mutex& lockingMutex() {
    static std::mutex mutex;
    return mutex;
}

QDateTime newestModification(const PackageFingerprint& fingerprint) {
    qint64 newest = 0;
    for (const auto& entry : fingerprint.entries()) {
        newest = std::max(newest, entry.modifiedNs);
    }
    return newest > 0 ? QDateTime::fromMSecsSinceEpoch(newest / 1000000, Qt::UTC)
                      : QDateTime::currentDateTimeUtc();
}

} // namespace

QString KeptVersions::standardFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("Kept Versions"));
}

KeptVersions::KeptVersions(QString folder) : KeptVersions(std::move(folder), Limits()) {}

KeptVersions::KeptVersions(QString folder, Limits limits)
    : m_folder(std::move(folder)), m_limits(limits) {}

QString KeptVersions::namePrefix(const QString& package) const {
    return QString::fromLatin1(
               QCryptographicHash::hash(package.toUtf8(), QCryptographicHash::Sha256)
                   .toHex()
                   .left(16)) +
           u'-';
}

std::unique_ptr<KeptVersion> KeptVersions::keep(const QString& package,
                                                const PackageFingerprint& read) const {
    if (auto taken = takeBack(package, read)) {
        return taken;
    }
    return copy(package, read);
}

std::unique_ptr<KeptVersion> KeptVersions::takeBack(const QString& package,
                                                    const PackageFingerprint& read) const {
    const QString prefix = namePrefix(package);
    // This process's cleanup holds a version only for moments, under the same
    // mutex: a version held now is another process's.
    const std::lock_guard locking(lockingMutex());
    for (const QString& name : platform::MarkedFolder::namesIn(m_folder)) {
        if (!name.startsWith(prefix)) {
            continue;
        }
        auto folder = platform::MarkedFolder::take(m_folder, name);
        if (!folder) {
            continue; // a living process's, or not the program's
        }
        auto record = KeptVersion::readRecord(folder->path());
        // Only the version of this package, which its process last left in
        // the state now read (a write it had begun may have put its package
        // in place); any other state is somebody else's.
        if (record && record->package == package && record->belongsTo(read) &&
            QFileInfo(QDir(folder->path()).filePath(QFileInfo(package).fileName())).isDir() &&
            folder->claim()) {
            // The state that matched is the one read, digests and all (a
            // record of an earlier version has none).
            if (record->pending && record->pending->matches(read)) {
                record->written = read;
            } else if (record->written) {
                record->written = read;
            } else {
                record->source = read;
            }
            record->pending.reset();
            return std::make_unique<KeptVersion>(std::move(*folder), *record);
        }
    }
    return nullptr;
}

std::unique_ptr<KeptVersion> KeptVersions::copy(const QString& package,
                                                const PackageFingerprint& read) const {
    if (!QDir().mkpath(m_folder)) {
        throw DocumentFileError::unsavableDocument(m_folder, errno ? errno : EACCES);
    }
    // Without a record, what a crash leaves unfinished is never taken back;
    // its mark says whose it is, for the cleanup.
    auto folder = platform::MarkedFolder::make(m_folder, namePrefix(package));
    if (!folder) {
        throw DocumentFileError::unsavableDocument(m_folder, errno);
    }
    KeptVersion::Record record;
    record.package = package;
    record.savedAt = newestModification(read);
    record.source = read;
    const QString copied = QDir(folder->path()).filePath(QFileInfo(package).fileName());
    if (!copyPackage(package, copied) || !KeptVersion::writeRecord(folder->path(), record)) {
        const int error = errno ? errno : EIO;
        folder->remove();
        throw DocumentFileError::unsavableDocument(copied, error);
    }
    // A crash right after must find it whole. Failing here loses nothing.
    syncFolder(m_folder);
    return std::make_unique<KeptVersion>(std::move(*folder), record);
}

bool KeptVersions::removeIfStill(const QString& name, const KeptVersion::Record& record) const {
    const std::lock_guard locking(lockingMutex());
    auto folder = platform::MarkedFolder::take(m_folder, name);
    // Taken back and left again meanwhile, it is another version.
    if (!folder || KeptVersion::readRecord(folder->path()) != record) {
        return false;
    }
    // The record first: a folder left half removed is never taken back.
    return folder->remove({KeptVersion::recordFileName});
}

int KeptVersions::removeStale(const QDateTime& now) const {
    struct Kept {
        QString name;
        KeptVersion::Record record;
        QDateTime touched;
        qint64 bytes = 0;
    };
    std::vector<Kept> kept;
    int removed = 0;
    for (const QString& name : platform::MarkedFolder::namesIn(m_folder)) {
        Kept version{name, {}, {}, 0};
        {
            const std::lock_guard locking(lockingMutex());
            auto folder = platform::MarkedFolder::take(m_folder, name);
            if (!folder) {
                continue;
            }
            const auto record = KeptVersion::readRecord(folder->path());
            if (!record) {
                // A copy its process never finished; one under way may not
                // have named its process yet.
                if (folder->isLeftover(now)) {
                    removed += folder->remove() ? 1 : 0;
                }
                continue;
            }
            struct stat st {};
            if (::fstatat(folder->descriptor(),
                          QFile::encodeName(KeptVersion::recordFileName).constData(), &st,
                          AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            // Written last when its process last saved or took it back.
            version.touched = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC);
            if (version.touched.addDays(staleDays) < now) {
                removed += folder->remove({KeptVersion::recordFileName}) ? 1 : 0;
                continue;
            }
            version.record = *record;
            version.bytes = folder->allocatedBytes();
        }
        // Reading the package takes a while: the version stays free for a
        // start that takes it back meanwhile. One whose package is as it was
        // kept is only a second copy of it; one whose package changed since,
        // or is not there (on a disk not mounted now), is the only copy of
        // the package as its process last saved it.
        if (version.record.source.matches(PackageFingerprint::of(version.record.package))) {
            removed += removeIfStill(name, version.record) ? 1 : 0;
        } else {
            kept.push_back(std::move(version));
        }
    }
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.touched > b.touched; });
    QHash<QString, int> perPackage;
    qint64 bytes = 0;
    bool full = false;
    for (const Kept& version : kept) {
        full = full || bytes + version.bytes > m_limits.bytes;
        if (full || ++perPackage[version.record.package] > m_limits.versionsPerPackage) {
            removed += removeIfStill(version.name, version.record) ? 1 : 0;
        } else {
            bytes += version.bytes;
        }
    }
    return removed;
}

} // namespace kestrom
