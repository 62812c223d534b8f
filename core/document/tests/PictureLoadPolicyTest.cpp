#include "core/document/job/PictureLoadPolicy.h"
#include "platform/worker/PictureWorkerPool.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using kestrom::PictureLoadPolicy;
using kestrom::Requester;
using Lane = PictureLoadPolicy::Lane;
using Workers = std::shared_ptr<platform::PictureWorkerPool>;

// A policy's lanes are its own: going, it waits for their work, work that
// a raster lane hands on to a worker lane included. Other programs' work is
// handed the workers' background view, the user's the pool itself.
TEST(PictureLoadPolicy, handsOtherProgramsTheBackgroundViewAndWaitsForItsWorkAsItGoes) {
    const auto pool = platform::PictureWorkerPool::make({});
    std::atomic<int> ended = 0;
    std::atomic<bool> usersInBackground = true;
    std::atomic<bool> othersInBackground = false;
    std::atomic<bool> handedOnInBackground = false;
    // Outlives the policy, whose going waits for the work that names it.
    const Requester other(QStringLiteral(":1.4"));
    {
        PictureLoadPolicy policy(PictureLoadPolicy::Options{.threadsPerLane = 1});
        policy.run(Requester(), Lane::worker, pool, [&](const Workers& workers) {
            usersInBackground = workers->isBackground();
            ++ended;
        });
        policy.run(other, Lane::raster, pool, [&](const Workers& workers) {
            othersInBackground = workers->isBackground();
            // Still running as the policy starts to go.
            QThread::msleep(50);
            policy.run(other, Lane::worker, pool, [&](const Workers& handed) {
                handedOnInBackground = handed->isBackground();
                ++ended;
            });
        });
    }
    EXPECT_EQ(ended, 2);
    EXPECT_FALSE(usersInBackground);
    EXPECT_TRUE(othersInBackground);
    EXPECT_TRUE(handedOnInBackground);
}
