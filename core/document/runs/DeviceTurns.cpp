#include "core/document/runs/DeviceTurns.h"

#include "platform/MainThread.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace kestrom {

// Each device's runs in the order they asked; the first holds the device.
struct DeviceTurns::Turn::Queues {
    struct Entry {
        quint64 id = 0;
        QString job;
        Granted granted;
        Waiting waiting;
    };
    std::mutex mutex;
    QHash<QString, std::deque<Entry>> devices;
    quint64 lastId = 0;

    // Calls the callback of the entry, on the main thread, if the entry is
    // still there by then.
    void postGranted(const std::shared_ptr<Queues>& self, const QString& device, quint64 id) {
        std::weak_ptr<Queues> weak = self;
        platform::MainThread::post([weak, device, id] {
            if (const auto queues = weak.lock()) {
                if (Granted granted = queues->find(device, id, &Entry::granted)) {
                    granted();
                }
            }
        });
    }
    void postWaiting(const std::shared_ptr<Queues>& self, const QString& device, quint64 id,
                     const QString& holder) {
        std::weak_ptr<Queues> weak = self;
        platform::MainThread::post([weak, device, id, holder] {
            if (const auto queues = weak.lock()) {
                if (Waiting waiting = queues->find(device, id, &Entry::waiting)) {
                    waiting(holder);
                }
            }
        });
    }
    template <typename Callback>
    Callback find(const QString& device, quint64 id, Callback Entry::*callback) {
        const std::lock_guard lock(mutex);
        const auto queue = devices.constFind(device);
        if (queue == devices.cend()) {
            return {};
        }
        const auto entry = std::find_if(queue->begin(), queue->end(),
                                        [id](const Entry& each) { return each.id == id; });
        return entry == queue->end() ? Callback() : (*entry).*callback;
    }
};

DeviceTurns::Turn::~Turn() {
    const auto queues = m_queues.lock();
    if (!queues) {
        return;
    }
    // What the entry's callbacks hold goes after the lock is given up.
    std::vector<Queues::Entry> gone;
    {
        const std::lock_guard lock(queues->mutex);
        const auto queue = queues->devices.find(m_device);
        if (queue == queues->devices.end()) {
            return;
        }
        const auto entry =
            std::find_if(queue->begin(), queue->end(),
                         [this](const Queues::Entry& each) { return each.id == m_id; });
        if (entry == queue->end()) {
            return;
        }
        const bool wasHolder = entry == queue->begin();
        gone.push_back(std::move(*entry));
        queue->erase(entry);
        if (queue->empty()) {
            queues->devices.erase(queue);
        } else if (wasHolder) {
            queues->postGranted(queues, m_device, queue->front().id);
            for (auto waiting = std::next(queue->begin()); waiting != queue->end(); ++waiting) {
                queues->postWaiting(queues, m_device, waiting->id, queue->front().job);
            }
        }
    }
}

bool DeviceTurns::Turn::isHeld() const {
    const auto queues = m_queues.lock();
    if (!queues) {
        return false;
    }
    const std::lock_guard lock(queues->mutex);
    const auto queue = queues->devices.constFind(m_device);
    return queue != queues->devices.cend() && queue->front().id == m_id;
}

DeviceTurns::DeviceTurns() : m_queues(std::make_shared<Turn::Queues>()) {}

DeviceTurns::~DeviceTurns() = default;

DeviceTurns& DeviceTurns::shared() {
    // Never destroyed: runs still waiting when the program ends hold what
    // may not outlive the application (a script's call), and are dropped
    // with the process.
    static DeviceTurns* const turns = new DeviceTurns;
    return *turns;
}

std::shared_ptr<DeviceTurns::Turn> DeviceTurns::request(const QString& device, const QString& job,
                                                        Granted granted, Waiting waiting) {
    const std::lock_guard lock(m_queues->mutex);
    const quint64 id = ++m_queues->lastId;
    std::deque<Turn::Queues::Entry>& queue = m_queues->devices[device];
    queue.push_back({id, job, std::move(granted), std::move(waiting)});
    if (queue.size() == 1) {
        m_queues->postGranted(m_queues, device, id);
    } else {
        m_queues->postWaiting(m_queues, device, id, queue.front().job);
    }
    return std::shared_ptr<Turn>(new Turn(m_queues, device, id));
}

std::shared_ptr<DeviceTurns::Turn> DeviceTurns::tryTake(const QString& device, const QString& job) {
    const std::lock_guard lock(m_queues->mutex);
    std::deque<Turn::Queues::Entry>& queue = m_queues->devices[device];
    if (!queue.empty()) {
        return nullptr;
    }
    const quint64 id = ++m_queues->lastId;
    queue.push_back({id, job, {}, {}});
    return std::shared_ptr<Turn>(new Turn(m_queues, device, id));
}

int DeviceTurns::queued(const QString& device) const {
    const std::lock_guard lock(m_queues->mutex);
    return int(m_queues->devices.value(device).size());
}

} // namespace kestrom
