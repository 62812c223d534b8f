#pragma once

#include <QString>

namespace kestrom {

// Who asked for a picture load: the user (the open panel, drops, pastes,
// the desktop's Services), or another program over the bus, known by its
// unique bus name.
class Requester {
public:
    // The user.
    Requester() = default;
    // Another program; an empty name is the user.
    explicit Requester(QString busName) : m_busName(std::move(busName)) {}

    bool isUser() const { return m_busName.isEmpty(); }
    // Empty for the user.
    const QString& busName() const { return m_busName; }

    bool operator==(const Requester&) const = default;

private:
    QString m_busName;
};

} // namespace kestrom
