#include "core/document/job/QuotedText.h"

namespace kestrom {

QString QuotedText::shortened(const QString& text, qsizetype longest) {
    if (text.size() <= longest) {
        return text;
    }
    qsizetype kept = qMax<qsizetype>(0, longest - 1);
    if (kept > 0 && text.at(kept - 1).isHighSurrogate()) {
        --kept;
    }
    return text.left(kept) + QChar(0x2026);
}

} // namespace kestrom
