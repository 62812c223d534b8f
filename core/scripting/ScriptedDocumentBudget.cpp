#include "core/scripting/ScriptedDocumentBudget.h"

#include "core/document/application/Document.h"

#include <algorithm>

namespace kestrom {

int ScriptedDocumentBudget::available(const QString& program) const {
    // Its turn: one more program always gets in.
    const int turn = used(program) == 0 ? 1 : 0;
    return std::max({0, turn, std::min(newWindowsPerCall, documentsInAll - used())});
}

void ScriptedDocumentBudget::reserve(const QString& program, int count) {
    m_reserved[program] += count;
}

void ScriptedDocumentBudget::release(const QString& program, int count) {
    const auto it = m_reserved.find(program);
    if (it == m_reserved.end()) {
        return;
    }
    *it -= count;
    if (*it <= 0) {
        m_reserved.erase(it);
    }
}

void ScriptedDocumentBudget::add(const QString& program, Document* document) {
    std::erase_if(m_documents, [](const Held& held) { return held.document.isNull(); });
    if (document && std::none_of(m_documents.begin(), m_documents.end(), [document](const Held& h) {
            return h.document.data() == document;
        })) {
        m_documents.push_back({program, document});
    }
}

int ScriptedDocumentBudget::used() const {
    // A closed document is gone, and its pointer with it.
    int count = 0;
    for (const Held& held : m_documents) {
        count += held.document.isNull() ? 0 : 1;
    }
    for (const int reserved : m_reserved) {
        count += reserved;
    }
    return count;
}

int ScriptedDocumentBudget::used(const QString& program) const {
    int count = m_reserved.value(program);
    for (const Held& held : m_documents) {
        count += !held.document.isNull() && held.program == program ? 1 : 0;
    }
    return count;
}

} // namespace kestrom
