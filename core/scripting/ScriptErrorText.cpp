#include "core/scripting/ScriptErrorText.h"

namespace kestrom {

QString ScriptErrorText::of(qint64 number, const QString& text) {
    if (number == 0) {
        return text;
    }
    if (text.isEmpty()) {
        return QString::number(number);
    }
    return QString::number(number) + QStringLiteral(": ") + text;
}

} // namespace kestrom
