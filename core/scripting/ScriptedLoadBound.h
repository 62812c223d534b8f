#pragma once

#include <QHash>
#include <QString>

#include <memory>

namespace kestrom {

// The picture loads each program on the bus has under way, bounded so that
// no program queues loads without end: a load beyond the bound is refused
// at once rather than waiting behind the program's others. Main thread
// only.
class ScriptedLoadBound {
public:
    static constexpr int loadsPerProgram = 4;

    // One load, counted until it ends or goes.
    class Load {
    public:
        ~Load() { end(); }
        Load(const Load&) = delete;
        Load& operator=(const Load&) = delete;
        void end();

    private:
        friend class ScriptedLoadBound;
        using Counts = QHash<QString, int>;
        Load(std::weak_ptr<Counts> counts, QString program)
            : m_counts(std::move(counts)), m_program(std::move(program)) {}
        std::weak_ptr<Counts> m_counts;
        QString m_program;
    };

    // A load for the program (its unique bus name); nothing when it has as
    // many under way as it may.
    std::shared_ptr<Load> take(const QString& program);
    int underWay(const QString& program) const { return m_counts->value(program); }

private:
    std::shared_ptr<Load::Counts> m_counts = std::make_shared<Load::Counts>();
};

} // namespace kestrom
