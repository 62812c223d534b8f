#include "core/scripting/ScriptedLoadBound.h"

#include "core/document/job/KestromText.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace kestrom {

namespace {

qint64 bytesOf(const QVariant& value);

// Containers are walked element by element: nothing of them is copied.
qint64 bytesOf(const QDBusArgument& argument) {
    qint64 total = 0;
    switch (argument.currentType()) {
    case QDBusArgument::ArrayType:
        argument.beginArray();
        while (!argument.atEnd()) {
            total += bytesOf(argument.asVariant());
        }
        argument.endArray();
        break;
    case QDBusArgument::MapType:
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            total += bytesOf(argument.asVariant());
            total += bytesOf(argument.asVariant());
            argument.endMapEntry();
        }
        argument.endMap();
        break;
    case QDBusArgument::StructureType:
        argument.beginStructure();
        while (!argument.atEnd()) {
            total += bytesOf(argument.asVariant());
        }
        argument.endStructure();
        break;
    default:
        total += bytesOf(argument.asVariant());
        break;
    }
    return total;
}

qint64 bytesOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        return bytesOf(qvariant_cast<QDBusArgument>(value));
    }
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        return bytesOf(qvariant_cast<QDBusVariant>(value).variant());
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    case QMetaType::QString:
        return value.toString().size();
    case QMetaType::QStringList: {
        qint64 total = 0;
        for (const QString& each : value.toStringList()) {
            total += each.size();
        }
        return total;
    }
    default:
        // A number, or a small value of its own.
        return 8;
    }
}

QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / 1e6, 'f', bytes < 10'000'000 ? 1 : 0);
}

} // namespace

void ScriptedLoadBound::Load::end() {
    const auto counts = m_counts.lock();
    m_counts.reset();
    if (!counts) {
        return;
    }
    counts->bytes -= m_bytes;
    // A program with nothing under way is not remembered.
    if (--counts->perProgram[m_program] <= 0) {
        counts->perProgram.remove(m_program);
    }
}

std::shared_ptr<ScriptedLoadBound::Load> ScriptedLoadBound::take(const QString& program,
                                                                 qint64 bytes, Refusal* refusal) {
    Refusal why = Refusal::none;
    if (m_counts->perProgram.value(program) >= loadsPerProgram) {
        why = Refusal::programBusy;
    } else if (bytes > bytesInAll) {
        why = Refusal::tooLarge;
    } else if (m_counts->bytes + bytes > bytesInAll) {
        why = Refusal::bytesBusy;
    }
    if (refusal) {
        *refusal = why;
    }
    if (why != Refusal::none) {
        return nullptr;
    }
    ++m_counts->perProgram[program];
    m_counts->bytes += bytes;
    return std::shared_ptr<Load>(new Load(m_counts, program, bytes));
}

QString ScriptedLoadBound::refusalText(Refusal refusal, qint64 bytes) const {
    switch (refusal) {
    case Refusal::none:
        return {};
    case Refusal::programBusy:
        return KestromText::text("Scripting_TooManyLoads").arg(loadsPerProgram);
    case Refusal::tooLarge:
        return KestromText::text("Scripting_CallTooLarge")
            .arg(megabytes(bytes), megabytes(bytesInAll));
    case Refusal::bytesBusy:
        return KestromText::text("Scripting_TooManyBytes")
            .arg(megabytes(m_counts->bytes), megabytes(bytes), megabytes(bytesInAll));
    }
    return {};
}

qint64 ScriptedLoadBound::bytesOf(const QVariantList& arguments) {
    qint64 total = 0;
    for (const QVariant& argument : arguments) {
        total += kestrom::bytesOf(argument);
    }
    return total;
}

} // namespace kestrom
