#pragma once

#include <QString>

namespace kestrom {

// The message of a script error a caller hears: "<number>: <text>". The
// first case of an error kind is numbered 0, which tells a script nothing:
// its message is the text alone. Without a text it is the number alone.
class ScriptErrorText {
public:
    // The number of a failure that no error of the application describes.
    static constexpr int unexpectedErrorNumber = -1;

    static QString of(qint64 number, const QString& text);
};

} // namespace kestrom
