// How soon the program is gone once the user is done with it, so that a new
// start meets no old instance on the bus:
//
// "LastWindowClosed" runs the program as its main runs it, in a child
// process, given a PDF page as a user opens one (its picture workers and
// the compute layer at work); once the window has shown it for two seconds
// it closes the window, as the user does, and times from there to the
// child's end. "QuitFromTheMenu" does the same with Quit, the document's
// question answered with Discard. "AfterAPrint" first prints the page to
// the simulator program from the File menu and closes the completion alert
// (its movie played), then closes the window. Nothing is left to print by
// then. The target is under half a second.
//
// Run it under a session bus of its own (tools/with-session-bus.sh), on an
// X display (tools/with-x-display.sh) or offscreen.

#include "VectorLogo.h"

#include "app/application/Application.h"
#include "app/tavrin/TavrinConnect.h"
#include "core/launch/KestromCoreMain.h"
#include "core/window/CompletionAlert.h"
#include "core/window/DocumentWindow.h"
#include "model/connections/ConnectPluginManager.h"
#include "platform/AllocatorTuning.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Ending { closeWindow, quit, afterAPrint };

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

kestrom::DocumentWindow* shownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<kestrom::DocumentWindow*>(widget);
        if (window && window->isVisible() && window->windowHandle() &&
            window->windowHandle()->isExposed()) {
            return window;
        }
    }
    return nullptr;
}

void chooseFromTheMenu(kestrom::DocumentWindow* window, const char* item) {
    for (QAction* top : window->menuBar()->actions()) {
        for (QAction* action : top->menu() ? top->menu()->actions() : QList<QAction*>()) {
            if (action->objectName() == QLatin1String(item)) {
                action->trigger();
                return;
            }
        }
    }
}

// Once the print's completion alert shows, it is closed after its movie
// has played a moment.
void closeTheAlertOncePrinted(std::function<void()> then) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, then] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            for (auto* alert : widget->findChildren<kestrom::CompletionAlert*>()) {
                if (alert->isVisible()) {
                    poll->stop();
                    QTimer::singleShot(1000, alert, [alert, then] {
                        alert->okButton()->click();
                        QTimer::singleShot(500, qApp, then);
                    });
                    return;
                }
            }
        }
    });
    poll->start(20);
}

// What the child does once its window shows.
Ending endingAsked = Ending::closeWindow;
int momentPipe = -1;

void discardWhenAsked() {
    auto* discard = new QTimer(qApp);
    QObject::connect(discard, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                if (QAbstractButton* button = box->button(QMessageBox::Discard)) {
                    button->click();
                }
            }
        }
    });
    discard->start(5);
}

// Made with the application object: waits for the window, then ends as asked.
void watchForTheWindow() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        kestrom::DocumentWindow* window = shownWindow();
        if (!window) {
            return;
        }
        poll->stop();
        const QPointer<kestrom::DocumentWindow> shown(window);
        const auto end = [shown] {
            if (!shown) {
                std::_Exit(5);
            }
            const double now = monotonicSeconds();
            if (::write(momentPipe, &now, sizeof now) != sizeof now) {
                std::_Exit(3);
            }
            if (endingAsked == Ending::quit) {
                chooseFromTheMenu(shown, "Menu_Quit");
            } else {
                shown->close();
            }
            discardWhenAsked();
        };
        // The page is drawn by then, as it is when a user ends.
        QTimer::singleShot(2000, window, [shown, end] {
            if (endingAsked == Ending::afterAPrint && shown) {
                closeTheAlertOncePrinted(end);
                chooseFromTheMenu(shown, "Menu_Print");
                return;
            }
            end();
        });
    });
    poll->start(10);
}

// In the child: the program as its main starts it, given the page; the
// moment of the user's act goes to `moment`.
[[noreturn]] void runProgram(Ending ending, int moment) {
    ::alarm(60);
    endingAsked = ending;
    momentPipe = moment;
    QTemporaryDir folder;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        qputenv(name, folder.filePath(QString::fromLatin1(name)).toLocal8Bit());
    }
    QByteArray page = folder.filePath(QStringLiteral("logo.pdf")).toLocal8Bit();
    QFile pdf(QString::fromLocal8Bit(page));
    if (!pdf.open(QIODevice::WriteOnly) || pdf.write(bench::logoPdf()) < 0) {
        std::_Exit(4);
    }
    pdf.close();
    qAddPreRoutine(watchForTheWindow);
    platform::AllocatorTuning::giveLargeBlocksBack();
    lunvik::Application::registerClass();
    // The region's resource is the program's own: the plug-in as it makes it.
    ambrel::ConnectPluginManager::shared().load(
        {std::make_shared<lunvik::TavrinConnect>(lunvik::TavrinConnect::Region::worldwide)});
    char name[] = "Lunvik";
    char* argv[] = {name, page.data(), nullptr};
    int argc = 2;
    const int status = KestromCoreMain(argc, argv);
    std::fflush(nullptr);
    std::exit(status);
}

// The simulator program on a socket of its own, beside this program.
class Simulator {
public:
    Simulator() {
        m_socket = m_folder.filePath(QStringLiteral("stencil.sock"));
        char path[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
        const QByteArray program =
            QFileInfo(QString::fromLocal8Bit(path, int(std::max<ssize_t>(length, 0))))
                .absolutePath()
                .toLocal8Bit() +
            "/lunvik-tavrin-simulator";
        const QByteArray socket = m_socket.toLocal8Bit();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl(program.constData(), program.constData(), "--socket", socket.constData(),
                    static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        for (int i = 0; i < 200 && !QFileInfo::exists(m_socket); ++i) {
            ::usleep(50000);
        }
        qputenv("LUNVIK_USB_SIMULATOR_SOCKET", socket);
    }
    ~Simulator() {
        qunsetenv("LUNVIK_USB_SIMULATOR_SOCKET");
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    bool isServing() const { return QFileInfo::exists(m_socket); }

private:
    QTemporaryDir m_folder;
    QString m_socket;
    pid_t m_pid = -1;
};

void measureEnd(benchmark::State& state, Ending ending) {
    std::unique_ptr<Simulator> simulator;
    if (ending == Ending::afterAPrint) {
        simulator = std::make_unique<Simulator>();
        if (!simulator->isServing()) {
            state.SkipWithError("the simulator program does not serve");
            return;
        }
    }
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            runProgram(ending, pipe[1]);
        }
        ::close(pipe[1]);
        double acted = 0;
        const bool read = ::read(pipe[0], &acted, sizeof acted) == sizeof acted;
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        const double ended = monotonicSeconds();
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not end by itself");
            return;
        }
        state.SetIterationTime(ended - acted);
    }
}

void BM_ProgramEnd_LastWindowClosed(benchmark::State& state) {
    measureEnd(state, Ending::closeWindow);
}

void BM_ProgramEnd_QuitFromTheMenu(benchmark::State& state) {
    measureEnd(state, Ending::quit);
}

void BM_ProgramEnd_AfterAPrint(benchmark::State& state) {
    measureEnd(state, Ending::afterAPrint);
}

} // namespace

BENCHMARK(BM_ProgramEnd_LastWindowClosed)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_ProgramEnd_QuitFromTheMenu)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_ProgramEnd_AfterAPrint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv) {
    // Each run is a program of its own, made by fork: this process makes no
    // application object and starts no thread.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
