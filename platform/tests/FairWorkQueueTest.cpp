#include "platform/FairWorkQueue.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

// Givers take turns whatever order they handed their work in, and each
// giver's work runs in its own order.
TEST(FairWorkQueue, giversTakeTurnsAndEachGiversWorkRunsInOrder) {
    platform::WorkQueue serial({.name = QStringLiteral("fair test"), .maxThreadCount = 1});
    platform::FairWorkQueue queue(serial);
    std::atomic<bool> release = false;
    std::atomic<bool> started = false;
    queue.run(QStringLiteral("first"), [&] {
        started = true;
        while (!release) {
            std::this_thread::yield();
        }
    });
    while (!started) {
        std::this_thread::yield();
    }
    std::mutex lock;
    QStringList ran;
    const auto work = [&](const QString& name) {
        return [&, name] {
            std::lock_guard guard(lock);
            ran << name;
        };
    };
    // One giver floods the queue before two others hand in theirs.
    for (const char* name : {"a1", "a2", "a3", "a4"}) {
        queue.run(QStringLiteral("a"), work(QLatin1String(name)));
    }
    queue.run(QStringLiteral("b"), work(QStringLiteral("b1")));
    queue.run(QStringLiteral("c"), work(QStringLiteral("c1")));
    queue.run(QStringLiteral("b"), work(QStringLiteral("b2")));
    release = true;
    queue.waitForDone();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1"),
                                QStringLiteral("a2"), QStringLiteral("b2"), QStringLiteral("a3"),
                                QStringLiteral("a4")}));
}
