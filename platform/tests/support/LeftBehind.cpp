#include "platform/tests/support/LeftBehind.h"

#include "platform/MarkedFolder.h"

#include <QFile>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a child tells of what it did before it ended; empty when it told
// nothing.
QByteArray fromChildThatEnds(const std::function<QByteArray()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const QByteArray told = work();
        (void)::write(pipe[1], told.constData(), size_t(told.size()));
        ::_exit(0);
    }
    ::close(pipe[1]);
    char told[1024] = {};
    const ssize_t read = child > 0 ? ::read(pipe[0], told, sizeof told - 1) : -1;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return read > 0 ? QByteArray(told, int(read)) : QByteArray();
}

} // namespace

QString LeftBehind::endedProcessStamp() {
    return QString::fromLatin1(
        fromChildThatEnds([] { return platform::ProcessStamp::current().text().toLatin1(); }));
}

QString LeftBehind::markedFolder(const QString& parent, const QString& prefix) {
    return QFile::decodeName(fromChildThatEnds([&] {
        // Left as it is when the process ends: unlocked, never removed.
        const auto made = platform::MarkedFolder::make(parent, prefix);
        return made ? QFile::encodeName(made->name()) : QByteArray();
    }));
}
