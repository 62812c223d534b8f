#include "platform/MarkedPlaces.h"

#include "platform/Log.h"
#include "platform/MarkedFolder.h"

#include <QDir>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QString notesPrefix = QStringLiteral("places-");
const char* placesFileName = "places";
// Far more places than one process saves in.
constexpr qint64 maximumNotesSize = qint64(1) << 20;

struct Notes {
    std::mutex mutex;
    QString folder;
    std::optional<MarkedFolder> own;
    QSet<QString> noted;
};

// The notes a process left in its folder, as they are.
QByteArray readPlaces(int folder) {
    const int fd = ::openat(folder, placesFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    QByteArray bytes;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maximumNotesSize) {
        bytes.resize(st.st_size);
        const ssize_t read = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
        bytes.truncate(std::max<ssize_t>(read, 0));
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return bytes;
}

Notes& notes() {
    static Notes shared;
    return shared;
}

} // namespace

void MarkedPlaces::setFolder(const QString& folder) {
    Notes& state = notes();
    const std::lock_guard lock(state.mutex);
    if (state.folder != folder) {
        state.folder = folder;
        state.own.reset();
        state.noted.clear();
    }
}

void MarkedPlaces::note(const QString& place) {
    Notes& state = notes();
    const std::lock_guard lock(state.mutex);
    const QString absolute = QDir::cleanPath(QDir(place).absolutePath());
    if (state.folder.isEmpty() || state.noted.contains(absolute)) {
        return;
    }
    if (!state.own) {
        QDir().mkpath(state.folder);
        state.own = MarkedFolder::make(state.folder, notesPrefix);
    }
    // One line each; a path may hold any byte but the null.
    const QByteArray line = QUrl::toPercentEncoding(absolute) + '\n';
    const int fd = state.own
                       ? ::openat(state.own->descriptor(), placesFileName,
                                  O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600)
                       : -1;
    const bool written = fd >= 0 &&
                         ::write(fd, line.constData(), size_t(line.size())) == line.size() &&
                         ::fdatasync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        Log::line(QStringLiteral("cannot note %1 in %2").arg(absolute, state.folder));
    }
    // Told once: each save there would fail to note it again.
    state.noted.insert(absolute);
}

void MarkedPlaces::visitLeftBehind(const QString& folder,
                                   const std::function<void(const QString&)>& visit) {
    for (const QString& name : MarkedFolder::namesIn(folder)) {
        if (!name.startsWith(notesPrefix)) {
            continue;
        }
        auto taken = MarkedFolder::take(folder, name);
        if (!taken || !taken->isLeftover()) {
            continue;
        }
        for (const QByteArray& line : readPlaces(taken->descriptor()).split('\n')) {
            if (!line.isEmpty()) {
                visit(QUrl::fromPercentEncoding(line));
            }
        }
        taken->remove();
    }
}

} // namespace platform
