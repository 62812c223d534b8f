#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace kestrom {

// The program's runs to one device take turns, across documents and
// windows: a device images one job at a time and has no way to tell a job
// sent into another from its rest, and it opens for one user at a time. A
// run asks for the device's turn and waits, in the order asked, until every
// run before it has let the device go. Callbacks come on the main thread,
// never within the call that causes them; a turn may be let go on any
// thread.
class DeviceTurns {
public:
    // A run's place at a device: waiting, then holding the device. Letting
    // the last reference go gives up the place, or the device to the next.
    class Turn {
    public:
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        bool isHeld() const;

    private:
        friend class DeviceTurns;
        struct Queues;
        Turn(std::weak_ptr<Queues> queues, QString device, quint64 id) noexcept
            : m_queues(std::move(queues)), m_device(std::move(device)), m_id(id) {}
        std::weak_ptr<Queues> m_queues;
        QString m_device;
        quint64 m_id;
    };

    // The turn has come: the device is the run's until it lets the turn go.
    using Granted = std::function<void()>;
    // The turn waits behind the job now holding the device, by the name the
    // holder gave (empty when it gave none); told again when that changes.
    using Waiting = std::function<void(const QString& holder)>;

    DeviceTurns();
    ~DeviceTurns();

    // The program's turns.
    static DeviceTurns& shared();

    // Asks for the device's turn for the job of that name. The callbacks are
    // dropped once the turn goes.
    std::shared_ptr<Turn> request(const QString& device, const QString& job, Granted granted,
                                  Waiting waiting = {});

    // The device's turn at once, held when nobody holds or waits for it;
    // nothing otherwise.
    std::shared_ptr<Turn> tryTake(const QString& device, const QString& job);

    // The number of runs holding or waiting for the device.
    int queued(const QString& device) const;

    DeviceTurns(const DeviceTurns&) = delete;
    DeviceTurns& operator=(const DeviceTurns&) = delete;

private:
    std::shared_ptr<Turn::Queues> m_queues;
};

} // namespace kestrom
