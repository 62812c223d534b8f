#include "platform/tests/support/TestProgramRuns.h"
#include "platform/worker/PictureWorker.h"
#include "platform/worker/PictureWorkerPool.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

#include <optional>

using platform::PictureWorkerPool;

namespace {

// The nice values of the threads of the process a lease draws in.
std::vector<int> nicesOf(const PictureWorkerPool::Lease& lease) {
    std::vector<int> nices;
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(lease->drawingProcess()))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        nices.push_back(getpriority(PRIO_PROCESS, id_t(thread.toInt())));
    }
    return nices;
}

// Whether every thread of the lease's worker runs at `nice`; a worker has
// a thread beside the one that draws, which must not be missed.
::testing::AssertionResult runsAs(const PictureWorkerPool::Lease& lease, int nice) {
    if (!lease) {
        return ::testing::AssertionFailure() << "no worker";
    }
    const std::vector<int> nices = nicesOf(lease);
    if (nices.size() < 2) {
        return ::testing::AssertionFailure() << nices.size() << " threads";
    }
    for (const int each : nices) {
        if (each != nice) {
            return ::testing::AssertionFailure() << "a thread runs as " << each;
        }
    }
    return ::testing::AssertionSuccess();
}

// The test program's own nice value: what the user's workers keep.
int normal() {
    return getpriority(PRIO_PROCESS, 0);
}

int lowered() {
    return std::max(normal(), platform::PictureWorker::backgroundNice);
}

PictureWorkerPool::Lease inBackground(PictureWorkerPool& pool) {
    return pool.background()->acquire();
}

std::shared_ptr<PictureWorkerPool> poolOf(unsigned workers) {
    PictureWorkerPool::Settings settings;
    settings.maximumWorkers = workers;
    return PictureWorkerPool::make(settings);
}

} // namespace

// A pool of one worker hands it to both kinds of request in turn: it runs
// in the background for other programs' and as the program does for the
// user's, whether it is brought back (with privilege) or replaced; a
// request that it fails to leave the background for is not refused.
TEST(PictureWorkerPriority, aWorkerFollowsTheRequestsItServesInTurn) {
    if (normal() >= platform::PictureWorker::backgroundNice) {
        GTEST_SKIP() << "the tests run at nice " << normal() << ", as low as the background";
    }
    const auto pool = poolOf(1);
    for (int round = 0; round < 2; ++round) {
        {
            const auto user = pool->acquire();
            EXPECT_TRUE(runsAs(user, normal())) << round;
        }
        {
            const auto background = inBackground(*pool);
            EXPECT_TRUE(runsAs(background, lowered())) << round;
        }
    }
    const auto user = pool->acquire();
    EXPECT_TRUE(runsAs(user, normal()));
    EXPECT_EQ(pool->processes().size(), 1u);
}

// With workers of both kinds idle, each request takes one already at its
// priority, whichever was given back first: the user's never waits for a
// fresh worker while one that served it is idle, and the background's
// leaves that one to the user.
TEST(PictureWorkerPriority, requestsTakeAnIdleWorkerAlreadyAtTheirPriority) {
    if (normal() >= platform::PictureWorker::backgroundNice) {
        GTEST_SKIP() << "the tests run at nice " << normal() << ", as low as the background";
    }
    const auto pool = poolOf(3);
    std::optional<PictureWorkerPool::Lease> user(pool->acquire());
    std::optional<PictureWorkerPool::Lease> background(inBackground(*pool));
    ASSERT_TRUE(runsAs(*user, normal()));
    ASSERT_TRUE(runsAs(*background, lowered()));
    const pid_t users = (*user)->pid();
    const pid_t others = (*background)->pid();
    for (const bool userFirst : {true, false}) {
        // Given back in the order the next requests do not come in.
        (userFirst ? background : user).reset();
        (userFirst ? user : background).reset();
        if (userFirst) {
            user.emplace(pool->acquire());
            background.emplace(inBackground(*pool));
        } else {
            background.emplace(inBackground(*pool));
            user.emplace(pool->acquire());
        }
        ASSERT_TRUE(*user && *background);
        EXPECT_EQ((*user)->pid(), users) << userFirst;
        EXPECT_EQ((*background)->pid(), others) << userFirst;
        EXPECT_TRUE(runsAs(*user, normal())) << userFirst;
        EXPECT_TRUE(runsAs(*background, lowered())) << userFirst;
    }
}

// The same without privilege, where a worker sent to the background cannot
// be brought back.
TEST(PictureWorkerPriority, holdsForAUserWithoutPrivileges) {
    QByteArray errors;
    QString skipped;
    const auto result = TestProgramRuns::runAsNobody(
        QStringLiteral("PictureWorkerPriority.*-PictureWorkerPriority.holdsFor*"), &errors, 2,
        &skipped);
    if (!result) {
        GTEST_SKIP() << skipped.toStdString();
    }
    EXPECT_EQ(*result, 0) << errors.toStdString();
}
