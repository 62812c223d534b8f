#include "platform/FairWorkQueue.h"

#include <algorithm>

namespace platform {

void FairWorkQueue::run(const QString& giver, std::function<void()> work) {
    {
        std::lock_guard lock(m_lock);
        const auto waiting = std::find_if(m_turns.begin(), m_turns.end(),
                                          [&](const Giver& each) { return each.name == giver; });
        if (waiting != m_turns.end()) {
            waiting->work.push_back(std::move(work));
        } else {
            m_turns.push_back({giver, {}});
            m_turns.back().work.push_back(std::move(work));
        }
    }
    m_queue.run([this] { runNext(); });
}

void FairWorkQueue::runNext() {
    std::function<void()> work;
    {
        std::lock_guard lock(m_lock);
        if (m_turns.empty()) {
            return;
        }
        Giver giver = std::move(m_turns.front());
        m_turns.pop_front();
        work = std::move(giver.work.front());
        giver.work.pop_front();
        // Its next work waits for the others' turns.
        if (!giver.work.empty()) {
            m_turns.push_back(std::move(giver));
        }
    }
    work();
}

} // namespace platform
