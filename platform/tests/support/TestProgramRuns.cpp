#include "platform/tests/support/TestProgramRuns.h"

#include "platform/ModuleLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

QString TestProgramRuns::thisProgram() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

int TestProgramRuns::run(const QString& filter, const std::function<void()>& change,
                         const QProcessEnvironment& environment, QByteArray* errors,
                         const QString& program, int tests) {
    QProcess run;
    run.setProgram(program);
    run.setArguments({QStringLiteral("--gtest_filter=") + filter});
    run.setProcessEnvironment(environment);
    run.setChildProcessModifier(change);
    run.start();
    if (!run.waitForFinished(240000)) {
        run.kill();
        run.waitForFinished();
    }
    *errors = run.readAllStandardError();
    const QByteArray output = run.readAllStandardOutput();
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        ADD_FAILURE() << output.toStdString() << errors->toStdString();
    }
    EXPECT_TRUE(
        output.contains(QStringLiteral("[==========] %1 %2 from 1 test suite ran.")
                            .arg(tests)
                            .arg(tests == 1 ? QStringLiteral("test") : QStringLiteral("tests"))
                            .toUtf8()))
        << output.toStdString();
    return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
}

std::optional<int> TestProgramRuns::runAsNobody(const QString& filter, QByteArray* errors,
                                                int tests, QString* skipped) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody) {
        *skipped = QStringLiteral("runs as root, for the user nobody");
        return std::nullopt;
    }
    const uid_t user = nobody->pw_uid;
    const gid_t group = nobody->pw_gid;
    const auto becomeNobody = [user, group] {
        return setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0;
    };
    // A build in root's home, say, is out of the user's reach.
    const QByteArray program = QFile::encodeName(thisProgram());
    const QByteArray libraries = QFile::encodeName(platform::ModuleLoader::folder());
    const pid_t trial = fork();
    if (trial == 0) {
        _exit(becomeNobody() && access(program.constData(), X_OK) == 0 &&
                      access(libraries.constData(), R_OK | X_OK) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    if (trial < 0 || waitpid(trial, &status, 0) != trial || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        *skipped = QStringLiteral("the user nobody cannot run this build");
        return std::nullopt;
    }
    QTemporaryDir home;
    if (!home.isValid() || chown(QFile::encodeName(home.path()).constData(), user, group) != 0) {
        ADD_FAILURE() << "no home for the user nobody";
        return -1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return run(
        filter,
        [&becomeNobody] {
            if (!becomeNobody()) {
                _exit(125);
            }
        },
        environment, errors, thisProgram(), tests);
}
