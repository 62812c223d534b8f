#include "platform/DroppedFile.h"

#include "platform/Error.h"
#include "platform/TemporaryDirectory.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::shared_ptr<const DroppedFile>
DroppedFile::write(const QString& folder, const QString& fileName, const QByteArray& data) {
    TemporaryDirectory::createDirectory(folder);
    const QString path = TemporaryDirectory::writeNewFile(folder, fileName, data);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Gone or replaced at once: nothing here is this process's to remove.
        Error::UserInfo info;
        info.localizedDescription = QStringLiteral("The file %1 cannot be kept.").arg(path);
        throw Error(QStringLiteral("DroppedFile"), 1, info);
    }
    return std::shared_ptr<const DroppedFile>(
        new DroppedFile(path, quint64(st.st_dev), quint64(st.st_ino)));
}

DroppedFile::DroppedFile(QString path, quint64 device, quint64 inode)
    : m_path(std::move(path)), m_device(device), m_inode(inode) {}

DroppedFile::~DroppedFile() {
    // lstat never follows a link; unlink removes a name, never what a link
    // names, should one take the file's place meanwhile.
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        quint64(st.st_dev) == m_device && quint64(st.st_ino) == m_inode) {
        ::unlink(native.constData());
    }
}

} // namespace platform
