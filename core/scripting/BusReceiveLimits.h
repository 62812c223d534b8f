#pragma once

#include <QVariantList>

class QDBusConnection;

namespace kestrom {

// What the bus library lets a connection hold of what it has received. It
// stops reading a connection once the messages received and not yet
// released pass a limit (63 MiB), and asks for reading again from whichever
// thread releases the message that brings them below it. QtDBus turns
// reading back on only from its own thread, and calls come to their end on
// the main thread: a connection that once reached the limit never reads
// again, and every call on it goes unanswered. So the service's connection
// has no such limit; the service bounds the bytes of the calls it holds
// itself (PictureLoadPolicy::take), and what passes through is released at once.
class BusReceiveLimits {
public:
    // Lifts the limit on the connection. False, with one line on standard
    // error, when the bus library is not at hand.
    static bool lift(const QDBusConnection& connection);
    // The bytes a call's arguments bring: what their values hold.
    static qint64 bytesOf(const QVariantList& arguments);
};

} // namespace kestrom
