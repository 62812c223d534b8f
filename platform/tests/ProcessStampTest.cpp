#include "platform/ProcessStamp.h"

#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using platform::ProcessStamp;

// A stamp tells this process while it runs, and neither a process that has
// ended nor another one given the same number later.
TEST(ProcessStamp, tellsARunningProcessFromOneThatEndedOrCameLater) {
    const ProcessStamp self = ProcessStamp::current();
    EXPECT_EQ(self.processId(), ::getpid());
    EXPECT_GT(self.startTicks(), 0u);
    EXPECT_TRUE(self.isRunning());
    const auto read = ProcessStamp::parse(self.text());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(), self.text());

    const auto later = ProcessStamp::parse(QString::number(::getpid()) + QStringLiteral("-") +
                                           QString::number(self.startTicks() + 1));
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->isRunning());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(ProcessStamp::current().processId() == ::getpid() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(ProcessStamp::parse(QString::number(child) + QStringLiteral("-1"))->isRunning());

    for (const char* text : {"", "12", "12-", "-5", "a-1", "12-3-4", "0-1"}) {
        EXPECT_FALSE(ProcessStamp::parse(QString::fromLatin1(text))) << text;
    }
}

TEST(ProcessStamp, tellsAStoppedProcessFromARunningOneAndFromNone) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) {
            ::pause();
        }
    }
    const auto waitForState = [&](auto wanted) {
        for (int i = 0; i < 500 && !wanted(ProcessStamp::stateOf(child)); ++i) {
            QThread::msleep(10);
        }
        return wanted(ProcessStamp::stateOf(child));
    };
    EXPECT_TRUE(waitForState([](auto state) { return state == 'S'; }));
    ::kill(child, SIGSTOP);
    EXPECT_TRUE(waitForState([](auto state) { return state == 'T'; }));
    ::kill(child, SIGCONT);
    EXPECT_TRUE(waitForState([](auto state) { return state == 'S'; }));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(ProcessStamp::stateOf(child));
}
