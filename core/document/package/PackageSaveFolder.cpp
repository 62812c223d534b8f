#include "core/document/package/PackageSaveFolder.h"

#include "core/document/package/DocumentFileError.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrom {

namespace {

const QString savingInfix = QStringLiteral(".saving-");
const char* packageName = "package";
const char* replacedName = "replaced";

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString prefixOf(const QString& packageFileName) {
    return u'.' + packageFileName + savingInfix;
}

// The name of the package a save folder's name tells; nothing for a name
// no save folder has.
std::optional<QString> packageNameOf(const QString& name) {
    const qsizetype infix = name.lastIndexOf(savingInfix);
    if (!name.startsWith(u'.') || infix < 2 || name.size() != infix + savingInfix.size() + 6) {
        return std::nullopt;
    }
    return name.mid(1, infix - 1);
}

platform::MarkedFolder makeFolder(const QString& package) {
    const QFileInfo info(package);
    auto made = platform::MarkedFolder::make(info.absolutePath(), prefixOf(info.fileName()));
    if (!made) {
        throw DocumentFileError::unsavableDocument(package, errno);
    }
    return std::move(*made);
}

void syncFolder(const QString& path) {
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 || errno != ENOENT;
}

} // namespace

PackageSaveFolder::PackageSaveFolder(const QString& package)
    : m_package(package), m_folder(makeFolder(package)) {}

PackageSaveFolder::~PackageSaveFolder() {
    if (!m_keep) {
        m_folder.remove();
    }
}

QString PackageSaveFolder::packagePath() const {
    return m_folder.path() + u'/' + QLatin1String(packageName);
}

void PackageSaveFolder::swapIn() {
    const QByteArray target = native(m_package);
    const QByteArray fresh = native(packagePath());
    if (!exists(m_package)) {
        if (::rename(fresh.constData(), target.constData()) != 0) {
            throw DocumentFileError::unsavableDocument(m_package, errno);
        }
        return;
    }
    // The old package takes the new one's place in this folder, and goes with it.
    if (::renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) ==
        0) {
        return;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        throw DocumentFileError::unsavableDocument(m_package, errno);
    }
    // A file system without exchange: the old package steps aside into this
    // folder, where it is found should the process end before the new one
    // has its name.
    const QByteArray replaced = native(m_folder.path() + u'/' + QLatin1String(replacedName));
    if (::rename(target.constData(), replaced.constData()) != 0) {
        throw DocumentFileError::unsavableDocument(m_package, errno);
    }
    if (::rename(fresh.constData(), target.constData()) != 0) {
        const int error = errno;
        m_keep = ::rename(replaced.constData(), target.constData()) != 0;
        throw DocumentFileError::unsavableDocument(m_package, error);
    }
}

bool PackageSaveFolder::putBack(const QString& package) {
    // An open and the start's cleanup may look at once: the second finds
    // the package back.
    static std::mutex oneAtATime;
    const std::lock_guard lock(oneAtATime);
    if (exists(package)) {
        return false;
    }
    const QFileInfo info(package);
    const QString folder = info.absolutePath();
    const QString prefix = prefixOf(info.fileName());
    // Only a save that had set the old package aside had finished writing
    // the new one; of several, the one that did so last is the newest.
    std::optional<platform::MarkedFolder> newest;
    qint64 newestChange = 0;
    for (const QString& name : platform::MarkedFolder::namesIn(folder)) {
        if (!name.startsWith(prefix) || packageNameOf(name) != info.fileName()) {
            continue;
        }
        auto taken = platform::MarkedFolder::take(folder, name);
        struct stat replaced {};
        struct stat st {};
        if (!taken ||
            ::fstatat(taken->descriptor(), replacedName, &replaced, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::fstat(taken->descriptor(), &st) != 0) {
            continue;
        }
        const qint64 changed = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (!newest || changed > newestChange) {
            newest = std::move(taken);
            newestChange = changed;
        }
    }
    if (!newest) {
        return false;
    }
    struct stat written {};
    const char* state =
        ::fstatat(newest->descriptor(), packageName, &written, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(written.st_mode)
            ? packageName
            : replacedName;
    const QByteArray target = native(package);
    // Never over something that came meanwhile.
    int moved =
        ::renameat2(newest->descriptor(), state, AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) &&
        !exists(package)) {
        moved = ::renameat(newest->descriptor(), state, AT_FDCWD, target.constData());
    }
    if (moved != 0) {
        return false;
    }
    syncFolder(folder);
    return true;
}

bool PackageSaveFolder::removeLeftovers(const QString& package) {
    const QFileInfo info(package);
    const bool putBackNow = putBack(package);
    const QString folder = info.absolutePath();
    for (const QString& name : platform::MarkedFolder::namesIn(folder)) {
        if (packageNameOf(name) != info.fileName()) {
            continue;
        }
        if (auto taken = platform::MarkedFolder::take(folder, name); taken && taken->isLeftover()) {
            taken->remove();
        }
    }
    return putBackNow;
}

QStringList PackageSaveFolder::removeLeftoversIn(const QString& folder) {
    QStringList packages;
    for (const QString& name : platform::MarkedFolder::namesIn(folder)) {
        if (const auto package = packageNameOf(name); package && !packages.contains(*package)) {
            packages << *package;
        }
    }
    QStringList putBack;
    for (const QString& name : packages) {
        const QString package = folder + u'/' + name;
        if (removeLeftovers(package)) {
            putBack << package;
        }
    }
    return putBack;
}

} // namespace kestrom
