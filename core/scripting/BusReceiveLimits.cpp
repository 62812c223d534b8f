#include "core/scripting/BusReceiveLimits.h"

#include "platform/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>

#include <limits>

#include <dlfcn.h>

namespace kestrom {

namespace {

qint64 bytesOf(const QVariant& value);

// Containers are walked element by element: nothing of them is copied.
qint64 bytesOf(const QDBusArgument& argument) {
    qint64 total = 0;
    switch (argument.currentType()) {
    case QDBusArgument::ArrayType:
        argument.beginArray();
        while (!argument.atEnd()) {
            total += bytesOf(argument.asVariant());
        }
        argument.endArray();
        break;
    case QDBusArgument::MapType:
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            total += bytesOf(argument.asVariant());
            total += bytesOf(argument.asVariant());
            argument.endMapEntry();
        }
        argument.endMap();
        break;
    case QDBusArgument::StructureType:
        argument.beginStructure();
        while (!argument.atEnd()) {
            total += bytesOf(argument.asVariant());
        }
        argument.endStructure();
        break;
    default:
        total += bytesOf(argument.asVariant());
        break;
    }
    return total;
}

qint64 bytesOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        return bytesOf(qvariant_cast<QDBusArgument>(value));
    }
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        return bytesOf(qvariant_cast<QDBusVariant>(value).variant());
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    case QMetaType::QString:
        return value.toString().size();
    case QMetaType::QStringList: {
        qint64 total = 0;
        for (const QString& each : value.toStringList()) {
            total += each.size();
        }
        return total;
    }
    default:
        // A number, or a small value of its own.
        return 8;
    }
}

using SetLimit = void (*)(void* connection, long limit);

// The bus library's setter, which QtDBus has no word for. QtDBus has the
// library loaded already: the setter is looked up there, so that the build
// needs neither the library's development files nor a link of its own.
SetLimit receivedSizeSetter() {
    static const SetLimit setter = [] {
        void* library = ::dlopen("libdbus-1.so.3", RTLD_LAZY | RTLD_NOLOAD);
        return library ? reinterpret_cast<SetLimit>(
                             ::dlsym(library, "dbus_connection_set_max_received_size"))
                       : nullptr;
    }();
    return setter;
}

} // namespace

bool BusReceiveLimits::lift(const QDBusConnection& connection) {
    const SetLimit setReceivedSize = receivedSizeSetter();
    void* handle = connection.internalPointer();
    if (!setReceivedSize || !handle) {
        platform::Log::line(QStringLiteral(
            "the bus library was not found: the bus may stop reading under large calls"));
        return false;
    }
    // The library adds each message to what it holds before comparing:
    // half the range never overflows.
    setReceivedSize(handle, std::numeric_limits<long>::max() / 2);
    return true;
}

qint64 BusReceiveLimits::bytesOf(const QVariantList& arguments) {
    qint64 total = 0;
    for (const QVariant& argument : arguments) {
        total += kestrom::bytesOf(argument);
    }
    return total;
}

} // namespace kestrom
