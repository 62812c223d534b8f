#include "platform/MarkedFolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

const QString MarkedFolder::markFileName = QStringLiteral(".lunvik-owner");

namespace {

// The first line of every mark.
const QByteArray markHeading = QByteArrayLiteral("lunvik marked folder");
// A mark is a few short lines; anything larger in its place is no mark.
constexpr qint64 maximumMarkSize = 4096;
// Deeper than anything the program makes: left alone rather than walked.
constexpr int maximumDepth = 32;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

const QString& hostName() {
    static const QString name = [] {
        char buffer[256] = {};
        ::gethostname(buffer, sizeof buffer - 1);
        return QString::fromUtf8(buffer);
    }();
    return name;
}

QByteArray markText(const ProcessStamp& owner) {
    return markHeading + "\nprocess " + owner.text().toLatin1() + "\nhost " + hostName().toUtf8() +
           '\n';
}

void closeKeepingErrno(int fd) {
    if (fd >= 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
}

// Whether the entry (or the folder itself, for an empty name) is where a file
// system is mounted, a bind mount of a folder of the same file system too.
bool isMountPoint(int folder, const char* name) {
    struct statx status {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(folder, name, flags, 0, &status) != 0) {
        return true; // cannot be told: not entered
    }
    return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (status.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

std::vector<QByteArray> entryNames(int folder) {
    std::vector<QByteArray> names;
    const int listed = ::dup(folder);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        closeKeepingErrno(listed);
        return names;
    }
    ::rewinddir(listing); // a duplicate shares its position
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    return names;
}

// Opens the folder of that name in `parent` when it is one to walk: no link,
// a folder on the device and no mount point. -1 otherwise.
int openInside(int parent, const char* name, dev_t device, const struct stat& seen) {
    if (!S_ISDIR(seen.st_mode) || seen.st_dev != device || isMountPoint(parent, name)) {
        return -1;
    }
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (folder >= 0 && (::fstat(folder, &opened) != 0 || opened.st_ino != seen.st_ino ||
                        opened.st_dev != seen.st_dev)) {
        ::close(folder);
        return -1; // replaced since it was looked at
    }
    return folder;
}

bool removeEntry(int parent, const char* name, dev_t device, int depth);

// Removes what the folder holds but the entry `keep`.
bool removeEntries(int folder, dev_t device, int depth, const char* keep) {
    bool all = true;
    for (const QByteArray& name : entryNames(folder)) {
        if (!keep || name != keep) {
            all = removeEntry(folder, name.constData(), device, depth) && all;
        }
    }
    return all;
}

bool removeEntry(int parent, const char* name, dev_t device, int depth) {
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(st.st_mode)) {
        // A link goes as a link, whatever it points to.
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    }
    if (depth >= maximumDepth) {
        return false;
    }
    const int folder = openInside(parent, name, device, st);
    if (folder < 0) {
        return false; // another file system's, or not what was looked at
    }
    const bool emptied = removeEntries(folder, device, depth + 1, nullptr);
    ::close(folder);
    return emptied && (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

qint64 allocatedIn(int folder, dev_t device, int depth) {
    qint64 bytes = 0;
    for (const QByteArray& name : entryNames(folder)) {
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        bytes += qint64(st.st_blocks) * 512;
        if (S_ISDIR(st.st_mode) && depth < maximumDepth) {
            const int inner = openInside(folder, name.constData(), device, st);
            if (inner >= 0) {
                bytes += allocatedIn(inner, device, depth + 1);
                ::close(inner);
            }
        }
    }
    return bytes;
}

// The folders this process holds. Its own lock does not keep it from
// taking one again where the file system emulates locks per process (NFS).
class HeldHere {
public:
    static bool hold(int folder) {
        const auto key = keyOf(folder);
        const std::lock_guard lock(mutex());
        return key && held().insert(*key).second;
    }
    static void let(int folder) {
        if (const auto key = keyOf(folder)) {
            const std::lock_guard lock(mutex());
            held().erase(*key);
        }
    }

private:
    using Key = std::pair<dev_t, ino_t>;
    static std::optional<Key> keyOf(int folder) {
        struct stat st {};
        return ::fstat(folder, &st) == 0 ? std::optional<Key>(Key(st.st_dev, st.st_ino))
                                         : std::nullopt;
    }
    // Never destroyed: folders held by objects that outlive the statics of
    // this file (the process's own notes of its places) let go at exit.
    static std::mutex& mutex() {
        static auto* shared = new std::mutex;
        return *shared;
    }
    static std::set<Key>& held() {
        static auto* shared = new std::set<Key>;
        return *shared;
    }
};

QDateTime modified(const struct stat& st) {
    return QDateTime::fromMSecsSinceEpoch(
        qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

} // namespace

MarkedFolder::MarkedFolder(QString parent, QString name, int parentFolder, int folder, int mark)
    : m_path(parent + u'/' + name), m_name(std::move(name)), m_parent(parentFolder),
      m_folder(folder), m_mark(mark) {}

MarkedFolder::MarkedFolder(MarkedFolder&& other) noexcept
    : m_path(std::move(other.m_path)), m_name(std::move(other.m_name)),
      m_parent(std::exchange(other.m_parent, -1)), m_folder(std::exchange(other.m_folder, -1)),
      m_mark(std::exchange(other.m_mark, -1)), m_held(std::exchange(other.m_held, false)),
      m_ownerStamp(std::move(other.m_ownerStamp)), m_ownerHost(std::move(other.m_ownerHost)),
      m_markedAt(std::move(other.m_markedAt)) {}

MarkedFolder& MarkedFolder::operator=(MarkedFolder&& other) noexcept {
    if (this != &other) {
        release();
        m_path = std::move(other.m_path);
        m_name = std::move(other.m_name);
        m_parent = std::exchange(other.m_parent, -1);
        m_folder = std::exchange(other.m_folder, -1);
        m_mark = std::exchange(other.m_mark, -1);
        m_held = std::exchange(other.m_held, false);
        m_ownerStamp = std::move(other.m_ownerStamp);
        m_ownerHost = std::move(other.m_ownerHost);
        m_markedAt = std::move(other.m_markedAt);
    }
    return *this;
}

MarkedFolder::~MarkedFolder() {
    release();
}

void MarkedFolder::release() {
    if (std::exchange(m_held, false)) {
        HeldHere::let(m_folder);
    }
    for (int* fd : {&m_mark, &m_folder, &m_parent}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

std::optional<MarkedFolder> MarkedFolder::make(const QString& parent, const QString& prefix) {
    const int parentFolder = ::open(native(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFolder < 0) {
        return std::nullopt;
    }
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < 6; ++i) {
            name += QLatin1Char(letters[QRandomGenerator::system()->bounded(62)]);
        }
        const QByteArray nativeName = native(name);
        if (::mkdirat(parentFolder, nativeName.constData(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            closeKeepingErrno(parentFolder);
            return std::nullopt;
        }
        const int folder = ::openat(parentFolder, nativeName.constData(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int mark = folder < 0
                             ? -1
                             : ::openat(folder, native(markFileName).constData(),
                                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Locked before it names its process: a mark that names nobody is of a
        // folder being made. A file system without locks has the name alone.
        if (mark >= 0) {
            ::flock(mark, LOCK_EX | LOCK_NB);
        }
        MarkedFolder made(parent, name, parentFolder, folder, mark);
        const QByteArray text = markText(ProcessStamp::current());
        const ssize_t written =
            mark < 0 ? -1 : ::pwrite(mark, text.constData(), size_t(text.size()), 0);
        if (written != text.size()) {
            const int error = written < 0 ? errno : ENOSPC;
            if (mark >= 0) {
                ::unlinkat(folder, native(markFileName).constData(), 0);
            }
            ::unlinkat(parentFolder, nativeName.constData(), AT_REMOVEDIR);
            made.release();
            errno = error;
            return std::nullopt;
        }
        made.m_ownerStamp = ProcessStamp::current();
        made.m_ownerHost = hostName();
        made.m_markedAt = QDateTime::currentDateTimeUtc();
        made.m_held = HeldHere::hold(folder);
        return made;
    }
    ::close(parentFolder);
    errno = EEXIST;
    return std::nullopt;
}

std::optional<MarkedFolder> MarkedFolder::take(const QString& parent, const QString& name) {
    if (name.isEmpty() || name == u'.' || name == QLatin1String("..") || name.contains(u'/')) {
        return std::nullopt;
    }
    const QByteArray nativeName = native(name);
    const int parentFolder = ::open(native(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFolder < 0) {
        return std::nullopt;
    }
    MarkedFolder taken(parent, name, parentFolder, -1, -1);
    struct stat parentStatus {};
    struct stat seen {};
    if (::fstat(parentFolder, &parentStatus) != 0 ||
        ::fstatat(parentFolder, nativeName.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
        seen.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    taken.m_folder = openInside(parentFolder, nativeName.constData(), parentStatus.st_dev, seen);
    if (taken.m_folder < 0) {
        return std::nullopt;
    }
    const QByteArray markName = native(markFileName);
    struct stat markSeen {};
    if (::fstatat(taken.m_folder, markName.constData(), &markSeen, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(markSeen.st_mode) || markSeen.st_uid != ::geteuid() ||
        markSeen.st_size > maximumMarkSize) {
        return std::nullopt;
    }
    taken.m_mark = ::openat(taken.m_folder, markName.constData(),
                            O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat mark {};
    if (taken.m_mark < 0 || ::fstat(taken.m_mark, &mark) != 0 || mark.st_ino != markSeen.st_ino) {
        return std::nullopt;
    }
    const bool locked = ::flock(taken.m_mark, LOCK_EX | LOCK_NB) == 0;
    if (!locked && errno == EWOULDBLOCK) {
        return std::nullopt; // held
    }
    // Read once the lock is had: its maker names itself once it holds it.
    if (!taken.readMark() || (!locked && !taken.ownerHasEnded())) {
        return std::nullopt;
    }
    taken.m_held = HeldHere::hold(taken.m_folder);
    if (!taken.m_held) {
        return std::nullopt; // held elsewhere in this process
    }
    return taken;
}

bool MarkedFolder::readMark() {
    QByteArray text(maximumMarkSize, '\0');
    const ssize_t read = ::pread(m_mark, text.data(), size_t(text.size()), 0);
    struct stat st {};
    if (read < 0 || ::fstat(m_mark, &st) != 0) {
        return false;
    }
    text.truncate(read);
    m_markedAt = modified(st);
    m_ownerStamp.reset();
    m_ownerHost.clear();
    if (text.isEmpty()) {
        return true; // its maker has not named itself yet
    }
    const QList<QByteArray> lines = text.split('\n');
    if (lines.first() != markHeading) {
        return false;
    }
    for (const QByteArray& line : lines) {
        if (line.startsWith("process ")) {
            m_ownerStamp = ProcessStamp::parse(QString::fromLatin1(line.mid(8)));
        } else if (line.startsWith("host ")) {
            m_ownerHost = QString::fromUtf8(line.mid(5));
        }
    }
    return true;
}

QStringList MarkedFolder::namesIn(const QString& folder) {
    QStringList names;
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return names;
    }
    for (const QByteArray& name : entryNames(fd)) {
        names << QFile::decodeName(name);
    }
    ::close(fd);
    return names;
}

bool MarkedFolder::ownerHasEnded() const {
    return m_ownerStamp && m_ownerHost == hostName() && !m_ownerStamp->isRunning();
}

bool MarkedFolder::isLeftover(const QDateTime& now) const {
    return ownerHasEnded() || m_markedAt.addSecs(unknownOwnerSeconds) < now;
}

bool MarkedFolder::claim() {
    if (m_mark < 0) {
        return false;
    }
    const QByteArray text = markText(ProcessStamp::current());
    if (::ftruncate(m_mark, 0) != 0 ||
        ::pwrite(m_mark, text.constData(), size_t(text.size()), 0) != text.size()) {
        return false;
    }
    m_ownerStamp = ProcessStamp::current();
    m_ownerHost = hostName();
    m_markedAt = QDateTime::currentDateTimeUtc();
    return true;
}

bool MarkedFolder::remove(const QStringList& first) {
    if (m_folder < 0) {
        return false;
    }
    struct stat folder {};
    bool all = ::fstat(m_folder, &folder) == 0;
    if (all) {
        for (const QString& name : first) {
            all = removeEntry(m_folder, native(name).constData(), folder.st_dev, 1) && all;
        }
        const QByteArray markName = native(markFileName);
        all = removeEntries(m_folder, folder.st_dev, 1, markName.constData()) && all;
        if (all) {
            ::unlinkat(m_folder, markName.constData(), 0);
            // Only the folder held: one put in its place meanwhile stays.
            struct stat there {};
            const QByteArray nativeName = native(m_name);
            all = ::fstatat(m_parent, nativeName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                  there.st_ino == folder.st_ino && there.st_dev == folder.st_dev &&
                  ::unlinkat(m_parent, nativeName.constData(), AT_REMOVEDIR) == 0;
        }
    }
    release();
    return all;
}

qint64 MarkedFolder::allocatedBytes() const {
    struct stat folder {};
    if (m_folder < 0 || ::fstat(m_folder, &folder) != 0) {
        return 0;
    }
    return qint64(folder.st_blocks) * 512 + allocatedIn(m_folder, folder.st_dev, 1);
}

} // namespace platform
