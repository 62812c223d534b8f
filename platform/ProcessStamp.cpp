#include "platform/ProcessStamp.h"

#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace platform {

ProcessStamp::ProcessStamp(qint64 processId, quint64 startTicks)
    : m_processId(processId), m_startTicks(startTicks) {}

ProcessStamp ProcessStamp::current() {
    // Read each time: a child made by fork is another process.
    const qint64 self = ::getpid();
    return ProcessStamp(self, startTicksOf(self).value_or(0));
}

std::optional<ProcessStamp> ProcessStamp::parse(const QString& text) {
    const QStringList parts = text.split(u'-');
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool pidRead = false;
    bool startRead = false;
    const qint64 processId = parts[0].toLongLong(&pidRead);
    const quint64 start = parts[1].toULongLong(&startRead);
    if (!pidRead || !startRead || processId <= 0) {
        return std::nullopt;
    }
    return ProcessStamp(processId, start);
}

QString ProcessStamp::text() const {
    return QString::number(m_processId) + u'-' + QString::number(m_startTicks);
}

bool ProcessStamp::isRunning() const {
    if (const auto start = startTicksOf(m_processId)) {
        return *start == m_startTicks;
    }
    // Without /proc nothing can be told.
    return !QFile::exists(QStringLiteral("/proc/self/stat"));
}

namespace {

// The fields of /proc/<pid>/stat after the command name, the first being
// the state; empty when the process does not run.
QList<QByteArray> statFields(qint64 processId) {
    // The system makes the file up as it is read: it has no size to check.
    QFile file(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return {};
    }
    const QByteArray stat = file.read(4096);
    // The command name, in parentheses, may hold spaces and parentheses of
    // its own: the fields are counted from the last one.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0) {
        return {};
    }
    return stat.mid(nameEnd + 1).simplified().split(' ');
}

} // namespace

std::optional<quint64> ProcessStamp::startTicksOf(qint64 processId) {
    // The start is the 22nd field, the 20th after the name.
    bool read = false;
    const quint64 start = statFields(processId).value(19).toULongLong(&read);
    return read ? std::optional<quint64>(start) : std::nullopt;
}

std::optional<char> ProcessStamp::stateOf(qint64 processId) {
    const QByteArray state = statFields(processId).value(0);
    return state.size() == 1 ? std::optional<char>(state[0]) : std::nullopt;
}

std::optional<quint64> ProcessStamp::processorSecondsOf(qint64 processId) {
    // User and system time, in clock ticks, are the 14th and 15th fields.
    const QList<QByteArray> fields = statFields(processId);
    bool userRead = false;
    bool systemRead = false;
    const quint64 ticks =
        fields.value(11).toULongLong(&userRead) + fields.value(12).toULongLong(&systemRead);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!userRead || !systemRead || perSecond <= 0) {
        return std::nullopt;
    }
    return ticks / quint64(perSecond);
}

} // namespace platform
