#include "OtherProgram.h"

#include "core/scripting/ScriptingService.h"

#include <QDBusMessage>
#include <QUrl>
#include <QVariantMap>

using kestrom::ScriptingService;

OtherProgram::OtherProgram(const QString& name)
    : m_name(name), m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {
}

OtherProgram::~OtherProgram() {
    QDBusConnection::disconnectFromBus(m_name);
}

QDBusPendingCall OtherProgram::loadImage(const QByteArray& bytes, const QString& mimeType) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        ScriptingService::serviceName, ScriptingService::applicationPath,
        ScriptingService::servicesInterface, QStringLiteral("LoadImage"));
    call << bytes << mimeType;
    return m_connection.asyncCall(call, 120000);
}

QDBusPendingCall OtherProgram::loadImage(const QString& document, const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(ScriptingService::serviceName, document,
                                                       ScriptingService::documentInterface,
                                                       QStringLiteral("LoadImage"));
    call << QVariantMap{{QStringLiteral("in"), path}};
    return m_connection.asyncCall(call, 120000);
}

QDBusPendingCall OtherProgram::open(const QStringList& paths) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        ScriptingService::serviceName, ScriptingService::applicationPath,
        ScriptingService::desktopApplicationInterface, QStringLiteral("Open"));
    QStringList uris;
    for (const QString& path : paths) {
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }
    call << uris << QVariantMap();
    return m_connection.asyncCall(call, 120000);
}
