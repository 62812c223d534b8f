#include "core/scripting/BusReceiveLimits.h"

#include "platform/Log.h"

#include <QDBusConnection>

#include <limits>

#include <dlfcn.h>

namespace kestrom {

namespace {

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

} // namespace kestrom
