#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <vector>

namespace kestrom {

class Document;

// The documents other programs have opened over the bus and those on their
// way, so that a program that floods the bus cannot open windows, and take
// memory, without end: a call opens a few new windows at most, and other
// programs' documents are bounded in all until the user closes some. A
// program that holds none always gets one, whatever the others hold (its
// turn): no program, nor a few of them, locks every other out. Main thread
// only.
class ScriptedDocumentBudget {
public:
    static constexpr int newWindowsPerCall = 8;
    static constexpr int documentsInAll = 16;

    // How many new documents the program's next call may open.
    int available(const QString& program) const;
    // Documents promised to a call of the program and not opened yet.
    void reserve(const QString& program, int count);
    void release(const QString& program, int count);
    // A document opened for the program; it counts until it is closed.
    void add(const QString& program, Document* document);
    // Open documents of other programs and reserved ones.
    int used() const;
    int used(const QString& program) const;

private:
    struct Held {
        QString program;
        QPointer<Document> document;
    };
    std::vector<Held> m_documents;
    QHash<QString, int> m_reserved;
};

} // namespace kestrom
