#include "KilledInstance.h"

#include "app/application/Application.h"
#include "core/document/application/DocumentController.h"
#include "core/document/application/PrintJobDocument.h"
#include "core/launch/AppDelegate.h"
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char* openVariable = "LUNVIK_INSTANCE_OPEN";
const char* repeatsVariable = "LUNVIK_INSTANCE_REPEATS";
const char* saveToVariable = "LUNVIK_INSTANCE_SAVE_TO";
const char* nameVariable = "LUNVIK_INSTANCE_NAME";

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

// Run by KilledInstance in a process of its own.
TEST(KilledInstance, DISABLED_Runs) {
    const QString open = qEnvironmentVariable(openVariable);
    ASSERT_FALSE(open.isEmpty()) << "started by KilledInstance only";
    QCoreApplication::setApplicationName(qEnvironmentVariable(nameVariable));
    lunvik::Application::registerDevicePlugin(
        platform::Bundle::named(QStringLiteral("RegionWorldwide")));
    kestrom::AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching({open});
    kestrom::DocumentController* controller = delegate.documentController();
    controller->setAutosaveDelay(0);
    kestrom::Document* document = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            document = controller->documentForPath(open);
            return document && controller->keptVersion(document) && !controller->isBusy(document);
        },
        30000));
    auto* job = qobject_cast<kestrom::PrintJobDocument*>(document);
    if (const int repeats = qEnvironmentVariableIntValue(repeatsVariable)) {
        job->job().setImageRepeatXCount(repeats);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !job->isEdited() && !controller->isBusy(job); }, 30000));
    }
    if (const QString saveTo = qEnvironmentVariable(saveToVariable); !saveTo.isEmpty()) {
        bool saved = false;
        controller->saveDocumentTo(job, saveTo, [&](bool ok) { saved = ok; });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return saved && controller->keptVersion(job) && !controller->isBusy(job); },
            30000));
    }
    say("ready");
    for (;;) {
        QTest::qWait(1000);
    }
}

KilledInstance::KilledInstance(Settings settings) : m_settings(std::move(settings)) {}

KilledInstance::~KilledInstance() {
    kill();
}

bool KilledInstance::start() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_settings.dataHome);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_settings.configHome);
    // Off the test's bus: the program the test starts there is another instance.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/bus"));
    environment.insert(QString::fromLatin1(openVariable), m_settings.open);
    environment.insert(QString::fromLatin1(nameVariable), m_settings.applicationName);
    environment.insert(QString::fromLatin1(repeatsVariable), QString::number(m_settings.repeats));
    environment.insert(QString::fromLatin1(saveToVariable), m_settings.saveTo);
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LUNVIK_FILE_SYSTEM_SHIM));
    if (m_settings.withoutExchange) {
        environment.insert(QStringLiteral("LUNVIK_SHIM_NO_EXCHANGE"), QStringLiteral("1"));
    }
    if (!m_settings.armOn.isEmpty()) {
        environment.insert(QStringLiteral("LUNVIK_SHIM_ARM"), m_settings.armOn);
    }
    if (!m_settings.killAt.isEmpty()) {
        environment.insert(QStringLiteral("LUNVIK_SHIM_KILL_AT"), m_settings.killAt);
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    // What goes wrong in it shows among the test's own output.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=KilledInstance.DISABLED_Runs"),
                      QStringLiteral("--gtest_also_run_disabled_tests")});
    if (!m_process->waitForStarted()) {
        return false;
    }
    QDeadlineTimer deadline(60000);
    QByteArray said;
    while ((m_process->state() == QProcess::Running || m_process->canReadLine()) &&
           !deadline.hasExpired()) {
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine();
            if (line.trimmed() == "ready") {
                return true;
            }
            said += line;
        }
        m_process->waitForReadyRead(1000);
    }
    if (m_process->state() == QProcess::Running) {
        ADD_FAILURE() << "the instance is not ready after a minute";
        return false;
    }
    m_killedOnItsOwn = m_process->exitStatus() == QProcess::CrashExit;
    if (!m_killedOnItsOwn) {
        ADD_FAILURE() << "the instance ended without being ready: "
                      << (said + m_process->readAll()).toStdString();
    }
    return m_killedOnItsOwn;
}

bool KilledInstance::kill() {
    if (!m_process) {
        return false;
    }
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(30000);
    }
    return m_process->exitStatus() == QProcess::CrashExit;
}
