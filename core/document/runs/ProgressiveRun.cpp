#include "core/document/runs/ProgressiveRun.h"

#include "core/document/job/KestromText.h"
#include "core/document/job/UserDefaultsKeys.h"
#include "core/document/runs/DeviceRunQueue.h"
#include "core/document/runs/DeviceTurns.h"
#include "model/errors/ConnectionError.h"
#include "platform/CancellationError.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Progress.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace kestrom {

namespace {

using ambrel::ConnectionError;

// The progress of every run that has not ended, for cancelAll().
std::mutex& runningMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::weak_ptr<platform::Progress>>& running() {
    static std::vector<std::weak_ptr<platform::Progress>> list;
    return list;
}

void forget(const std::shared_ptr<platform::Progress>& progress) {
    std::lock_guard lock(runningMutex());
    std::erase_if(running(), [&](const std::weak_ptr<platform::Progress>& p) {
        const auto held = p.lock();
        return !held || held == progress;
    });
}

struct Run {
    std::weak_ptr<RunPresenter> presenter;
    QString title;
    std::shared_ptr<platform::ScriptCommand> command;
    ProgressiveRun::Operation operation;
    ProgressiveRun::Finished finished;
    std::shared_ptr<platform::Progress> progress;
    ProgressiveRun::Device device;
    // The run's place at its device, from the acceptance to the result step.
    std::shared_ptr<DeviceTurns::Turn> turn;
    int cancelObserver = 0;
    // Whether the script's acceptance is being asked.
    bool asking = false;
};

// Lets the device go to the next run, and stops listening for a cancel.
void leaveDevice(Run& run) {
    run.turn.reset();
    if (run.cancelObserver != 0) {
        run.progress->removeObserver(run.cancelObserver);
        run.cancelObserver = 0;
    }
}

// Who waits for the last run to end; main thread.
std::vector<std::function<void()>>& noneRunningWaiters() {
    static std::vector<std::function<void()>> waiters;
    return waiters;
}

void notifyFinished(const std::shared_ptr<Run>& run, bool succeeded) {
    forget(run->progress);
    if (run->finished) {
        run->finished(succeeded);
    }
    if (!ProgressiveRun::isAnyRunning()) {
        for (const auto& done : std::exchange(noneRunningWaiters(), {})) {
            done();
        }
    }
}

// The result step: resume the script, take the sheet away, report a failure.
void finish(const std::shared_ptr<Run>& run, std::shared_ptr<const platform::Error> error) {
    leaveDevice(*run);
    // The script's reply goes out when it is resumed, so its error is set first.
    if (run->command) {
        // A run stopped because its script had gone says so.
        if (error && run->command->isWithdrawn() && ProgressiveRun::isUserCancellation(*error)) {
            run->command->setScriptErrorNumber(ProgressiveRun::scriptingRefusedErrorNumber);
            run->command->setScriptErrorString(KestromText::text("Scripting_PrintWithdrawn"));
        } else if (error) {
            run->command->setScriptErrorNumber(int(error->code()));
            run->command->setScriptErrorString(error->localizedDescription());
        }
        run->command->resumeExecution(QVariant());
    }
    const std::shared_ptr<RunPresenter> presenter = run->presenter.lock();
    if (presenter) {
        presenter->dismissProgressSheet();
    }
    if (error && !run->command && presenter && !ProgressiveRun::isUserCancellation(*error)) {
        if (presenter->hasWindow()) {
            presenter->beep();
        }
        presenter->presentError(*error);
    }
    notifyFinished(run, !error);
}

std::shared_ptr<const platform::Error> asPlatformError(const std::exception& e) {
    platform::Error::UserInfo info;
    info.localizedDescription = QString::fromLocal8Bit(e.what());
    return std::make_shared<platform::Error>(QStringLiteral("LunvikRunError"), 1, info);
}

void perform(const std::shared_ptr<Run>& run) {
    ProgressiveRun::Work work;
    try {
        work = run->operation(run->progress);
    } catch (const platform::Error& e) {
        finish(run, e.clone());
        return;
    }
    if (!work) {
        finish(run, nullptr);
        return;
    }
    DeviceRunQueue::run([run, work = std::move(work)] {
        std::shared_ptr<const platform::Error> error;
        try {
            work();
        } catch (const platform::Error& e) {
            error = e.clone();
        } catch (const std::exception& e) {
            platform::Log::line(QStringLiteral("device run failed: ") +
                                QString::fromLocal8Bit(e.what()));
            error = asPlatformError(e);
        }
        platform::MainThread::post([run, error] { finish(run, error); });
    });
}

// Ends a script's run that the user refused, or whose script has gone.
void refuse(const std::shared_ptr<Run>& run) {
    leaveDevice(*run);
    const ConnectionError refused(ConnectionError::Case::scriptingPrintIsNotAllowedByUser);
    run->command->setScriptErrorNumber(ProgressiveRun::scriptingRefusedErrorNumber);
    run->command->setScriptErrorString(run->command->isWithdrawn()
                                           ? KestromText::text("Scripting_PrintWithdrawn")
                                           : refused.localizedDescription());
    run->command->resumeExecution(QVariant());
    // The sheet went down before the question; it must not stay behind.
    if (const auto presenter = run->presenter.lock()) {
        presenter->dismissProgressSheet();
    }
    notifyFinished(run, false);
}

QString waitingText(const QString& holder) {
    return holder.isEmpty() ? KestromText::text("ProgressSheet_WaitingForDevice")
                            : KestromText::text("ProgressSheet_WaitingForJob").arg(holder);
}

// Performs the run once the runs before it at its device have ended. Until
// then its sheet names the job it waits for, and a cancel ends it.
void takeTurn(const std::shared_ptr<Run>& run) {
    if (run->device.identity.isEmpty()) {
        perform(run);
        return;
    }
    std::weak_ptr<Run> weak = run;
    run->cancelObserver = run->progress->addObserver(
        [weak](const platform::Progress&, platform::Progress::Change change) {
            if (change != platform::Progress::Change::Cancelled) {
                return;
            }
            platform::MainThread::post([weak] {
                // Once the run has the device, its work hears of the cancel.
                const auto waiting = weak.lock();
                if (waiting && waiting->turn && !waiting->turn->isHeld()) {
                    finish(waiting,
                           std::make_shared<ConnectionError>(ConnectionError::Case::userCancelled));
                }
            });
        });
    // The turn keeps the run until the run lets it go.
    run->turn = DeviceTurns::shared().request(
        run->device.identity, run->device.job,
        [run] {
            run->progress->setLocalizedDescription(QString());
            perform(run);
        },
        [weak](const QString& holder) {
            if (const auto waiting = weak.lock()) {
                waiting->progress->setLocalizedDescription(waitingText(holder));
            }
        });
}

// The script that asked for the run has gone: its question closes, and what
// of the run can still be stopped is stopped, so that nothing is imaged for
// a script that no longer waits for it.
void withdraw(const std::shared_ptr<Run>& run) {
    if (run->asking) {
        const auto presenter = run->presenter.lock();
        if (presenter) {
            presenter->withdrawScriptingAcceptance();
        }
        if (!presenter || run->asking) {
            run->asking = false;
            refuse(run);
        }
        return;
    }
    if (run->progress->isCancellable()) {
        run->progress->cancel();
    }
}

bool scriptingAccepted() {
    return platform::UserDefaults::standard().boolValue(
        UserDefaultsKeys::scriptingPrintHasBeenAccepted().key());
}

void acceptAlways() {
    platform::UserDefaults::standard().setBool(
        UserDefaultsKeys::scriptingPrintHasBeenAccepted().key(), true);
}

} // namespace

void ProgressiveRun::cancelAll() {
    std::vector<std::shared_ptr<platform::Progress>> progresses;
    {
        std::lock_guard lock(runningMutex());
        for (const auto& progress : running()) {
            if (auto held = progress.lock()) {
                progresses.push_back(std::move(held));
            }
        }
    }
    for (const auto& progress : progresses) {
        progress->cancel();
    }
}

bool ProgressiveRun::isAnyRunning() {
    std::lock_guard lock(runningMutex());
    return std::any_of(running().begin(), running().end(),
                       [](const std::weak_ptr<platform::Progress>& p) { return !p.expired(); });
}

void ProgressiveRun::whenNoneRunning(std::function<void()> done) {
    if (!isAnyRunning()) {
        done();
        return;
    }
    noneRunningWaiters().push_back(std::move(done));
}

bool ProgressiveRun::isUserCancellation(const platform::Error& error) {
    return ConnectionError::is(error, ConnectionError::Case::userCancelled) ||
           platform::CancellationError::isCancellation(error);
}

void ProgressiveRun::start(std::weak_ptr<RunPresenter> presenter, const QString& progressTitle,
                           std::shared_ptr<platform::ScriptCommand> scriptCommand,
                           Operation operation, Finished finished, Device device) {
    auto run = std::make_shared<Run>();
    run->presenter = std::move(presenter);
    run->title = progressTitle;
    run->command = std::move(scriptCommand);
    run->operation = std::move(operation);
    run->finished = std::move(finished);
    run->progress = std::make_shared<platform::Progress>();
    run->device = std::move(device);
    {
        std::lock_guard lock(runningMutex());
        running().push_back(run->progress);
    }

    if (run->command) {
        run->command->suspendExecution();
    }
    const std::shared_ptr<RunPresenter> shown = run->presenter.lock();
    if (shown) {
        shown->showProgressSheet(run->title, run->progress);
    }
    if (!shown || !shown->hasWindow()) {
        const ConnectionError refused(ConnectionError::Case::scriptingPrintIsNotAllowedByUser);
        finish(run, refused.clone());
        return;
    }
    const auto watchWithdrawal = [&run] {
        if (run->command) {
            std::weak_ptr<Run> weak = run;
            run->command->setWithdrawalHandler([weak] {
                if (const auto withdrawn = weak.lock()) {
                    withdraw(withdrawn);
                }
            });
        }
    };
    if (!run->command || scriptingAccepted()) {
        takeTurn(run);
        watchWithdrawal();
        return;
    }
    run->asking = true;
    shown->askScriptingAcceptance([run](bool accepted, bool always) {
        if (!run->asking) {
            return;
        }
        run->asking = false;
        if (!accepted || run->command->isWithdrawn()) {
            refuse(run);
            return;
        }
        if (always) {
            acceptAlways();
        }
        takeTurn(run);
    });
    watchWithdrawal();
}

} // namespace kestrom
