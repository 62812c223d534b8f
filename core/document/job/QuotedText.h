#pragma once

#include <QString>

namespace kestrom {

// Texts a message quotes come from documents and from what is typed or
// pasted, and can be of any length: a message shows their start.
class QuotedText {
public:
    // The text itself when it has at most `longest` characters; else its
    // first `longest - 1` and an ellipsis, never half of a character outside
    // the Basic Multilingual Plane.
    static QString shortened(const QString& text, qsizetype longest);
};

} // namespace kestrom
