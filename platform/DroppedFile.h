#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

namespace platform {

// A file this process wrote for picture data that came without one (a drag,
// a paste, a script's bytes), so that the picture has a file. Whatever the
// picture can come back from holds it; when the last holder lets go, on
// whichever thread, the file is removed. Only the file written goes: a link
// or another file put in its place since stays, and no link is followed.
class DroppedFile {
public:
    // Writes the data into a new file in the folder (made first when
    // missing) as TemporaryDirectory::writeNewFile does, never over an
    // existing file; throws platform::Error.
    static std::shared_ptr<const DroppedFile> write(const QString& folder, const QString& fileName,
                                                    const QByteArray& data);
    ~DroppedFile();
    DroppedFile(const DroppedFile&) = delete;
    DroppedFile& operator=(const DroppedFile&) = delete;

    const QString& path() const { return m_path; }
    QUrl url() const { return QUrl::fromLocalFile(m_path); }

private:
    DroppedFile(QString path, quint64 device, quint64 inode);

    QString m_path;
    // The written file's identity, so that nothing else at its path goes.
    quint64 m_device;
    quint64 m_inode;
};

} // namespace platform
