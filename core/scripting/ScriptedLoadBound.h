#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

#include <memory>

namespace kestrom {

// The picture loads each program on the bus has under way, bounded so that
// no program queues loads without end: a load beyond the bound is refused
// at once rather than waiting behind the program's others. The bytes the
// loads' calls bring (which their messages hold until they are answered)
// are bounded across all programs as well, so that what programs hand over
// at once never passes the memory kept for it. Main thread only.
class ScriptedLoadBound {
public:
    static constexpr int loadsPerProgram = 4;
    // Bytes of all calls of loads under way together; one call alone may
    // bring as many.
    static constexpr qint64 bytesInAll = 256'000'000;

    // Why a load was not taken.
    enum class Refusal {
        none,
        // The program has as many loads under way as it may.
        programBusy,
        // The call alone brings more bytes than all loads may hold.
        tooLarge,
        // With the bytes of the loads under way it would pass the bound.
        bytesBusy,
    };

    // One load, counted until it ends or goes.
    class Load {
    public:
        ~Load() { end(); }
        Load(const Load&) = delete;
        Load& operator=(const Load&) = delete;
        void end();

    private:
        friend class ScriptedLoadBound;
        struct Counts {
            QHash<QString, int> perProgram;
            qint64 bytes = 0;
        };
        Load(std::weak_ptr<Counts> counts, QString program, qint64 bytes)
            : m_counts(std::move(counts)), m_program(std::move(program)), m_bytes(bytes) {}
        std::weak_ptr<Counts> m_counts;
        QString m_program;
        qint64 m_bytes;
    };

    // A load for the program (its unique bus name) whose call brings the
    // bytes; nothing, and why in `refusal`, when it is beyond a bound.
    std::shared_ptr<Load> take(const QString& program, qint64 bytes, Refusal* refusal = nullptr);
    int underWay(const QString& program) const { return m_counts->perProgram.value(program); }
    // The bytes the calls of the loads under way bring.
    qint64 bytesUnderWay() const { return m_counts->bytes; }

    // What the caller hears of a refusal of a call that brings the bytes.
    QString refusalText(Refusal refusal, qint64 bytes) const;

    // The bytes a call's arguments bring: what their values hold.
    static qint64 bytesOf(const QVariantList& arguments);

private:
    std::shared_ptr<Load::Counts> m_counts = std::make_shared<Load::Counts>();
};

} // namespace kestrom
