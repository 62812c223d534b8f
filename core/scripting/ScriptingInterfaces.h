#pragma once

#include <QString>

namespace kestrom {

// The interfaces callers see, as the introspection files in the bundle's
// "dbus" folder describe them (without their <node> element), read once.
class ScriptingInterfaces {
public:
    static const QString& application();
    static const QString& document();

private:
    static QString of(const QString& fileName);
};

} // namespace kestrom
