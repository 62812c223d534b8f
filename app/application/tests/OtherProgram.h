#pragma once

// Another program on the test's session bus: a connection of its own, with
// its own name, so that the program counts its calls apart.

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QString>
#include <QStringList>

class OtherProgram {
public:
    explicit OtherProgram(const QString& name);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // The Services LoadImage of the bytes.
    QDBusPendingCall loadImage(const QByteArray& bytes, const QString& mimeType);
    // A document's LoadImage of the file.
    QDBusPendingCall loadImage(const QString& document, const QString& path);
    // The desktop's Open of the files.
    QDBusPendingCall open(const QStringList& paths);

private:
    QString m_name;
    QDBusConnection m_connection;
};
