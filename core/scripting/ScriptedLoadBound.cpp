#include "core/scripting/ScriptedLoadBound.h"

namespace kestrom {

void ScriptedLoadBound::Load::end() {
    const auto counts = m_counts.lock();
    m_counts.reset();
    if (!counts) {
        return;
    }
    // A program with nothing under way is not remembered.
    if (--(*counts)[m_program] <= 0) {
        counts->remove(m_program);
    }
}

std::shared_ptr<ScriptedLoadBound::Load> ScriptedLoadBound::take(const QString& program) {
    int& count = (*m_counts)[program];
    if (count >= loadsPerProgram) {
        return nullptr;
    }
    ++count;
    return std::shared_ptr<Load>(new Load(m_counts, program));
}

} // namespace kestrom
