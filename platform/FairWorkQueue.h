#pragma once

#include "platform/WorkQueue.h"

#include <QString>

#include <deque>
#include <functional>
#include <mutex>

namespace platform {

// Work handed in by several givers, run on a WorkQueue in turns: whenever
// a thread is free it takes the oldest work of the next giver in turn, so
// that a giver who hands in much work holds up each other giver's by one
// work at most. Work of one giver runs oldest first. The queue must outlive
// its work: its owner waits for it before it goes.
class FairWorkQueue {
public:
    explicit FairWorkQueue(WorkQueue& queue) : m_queue(queue) {}
    FairWorkQueue(const FairWorkQueue&) = delete;
    FairWorkQueue& operator=(const FairWorkQueue&) = delete;

    void run(const QString& giver, std::function<void()> work);
    // Waits until every started work has returned.
    void waitForDone() { m_queue.waitForDone(); }

private:
    // Runs the next work in turn; one is started for each work handed in.
    void runNext();

    struct Giver {
        QString name;
        std::deque<std::function<void()>> work;
    };

    WorkQueue& m_queue;
    std::mutex m_lock;
    // The givers with work waiting, the next in turn first.
    std::deque<Giver> m_turns;
};

} // namespace platform
