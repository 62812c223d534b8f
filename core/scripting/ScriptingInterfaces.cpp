#include "core/scripting/ScriptingInterfaces.h"

#include "core/document/job/Framework.h"
#include "platform/Log.h"

namespace kestrom {

const QString& ScriptingInterfaces::application() {
    static const QString interfaces = of(QStringLiteral("org.lunvik.Lunvik.Application"));
    return interfaces;
}

const QString& ScriptingInterfaces::document() {
    static const QString interfaces = of(QStringLiteral("org.lunvik.Lunvik.Document"));
    return interfaces;
}

QString ScriptingInterfaces::of(const QString& fileName) {
    const auto data = Framework::frameworkBundle()->dataForResource(fileName, QStringLiteral("xml"),
                                                                    QStringLiteral("dbus"));
    if (!data) {
        platform::Log::fatal(QStringLiteral("the bundle lacks dbus/") + fileName +
                             QStringLiteral(".xml"));
    }
    const QString text = QString::fromUtf8(*data);
    const qsizetype open = text.indexOf(QLatin1String("<node>"));
    const qsizetype close = text.lastIndexOf(QLatin1String("</node>"));
    if (open < 0 || close < open) {
        platform::Log::fatal(QStringLiteral("dbus/") + fileName +
                             QStringLiteral(".xml has no node"));
    }
    return text.mid(open + 6, close - open - 6);
}

} // namespace kestrom
