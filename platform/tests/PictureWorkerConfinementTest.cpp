#include "platform/ModuleLoader.h"
#include "platform/pictures/PdfPageRenderer.h"
#include "platform/pictures/PictureCodecs.h"
#include "platform/tests/support/TestPictureWorkers.h"
#include "platform/tests/support/TestPictures.h"
#include "platform/tests/support/TestProgramRuns.h"
#include "platform/worker/PictureWorker.h"
#include "platform/worker/PictureWorkerClient.h"
#include "platform/worker/PictureWorkerLimits.h"
#include "platform/worker/PictureWorkerPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using platform::PageRenderRequest;
using platform::PictureWorkerClient;
namespace tp = testpictures;

namespace {

// Whether the kernel gives this user the namespaces a worker enters.
bool namespacesGranted() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWNET |
                      CLONE_NEWUTS) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Counts the signals a worker could send the program through a pipe, for
// as long as it is held; none of them ends the program.
class SignalCounter {
public:
    SignalCounter() {
        struct sigaction counting {};
        counting.sa_handler = [](int) { received.fetch_add(1); };
        sigaction(SIGWINCH, &counting, &m_window);
        sigaction(SIGIO, &counting, &m_io);
        received = 0;
    }
    ~SignalCounter() {
        sigaction(SIGWINCH, &m_window, nullptr);
        sigaction(SIGIO, &m_io, nullptr);
    }
    int count() const { return received.load(); }

private:
    static inline std::atomic<int> received{0};
    struct sigaction m_window {};
    struct sigaction m_io {};
};

const platform::PictureCodecs& inProcess() {
    static const platform::PictureCodecs* codecs = platform::PictureCodecs::load();
    return *codecs;
}

QImage drawnInWorker(const QByteArray& pdf, const PageRenderRequest& request,
                     platform::PictureWorkerPool& pool = testworkers::pool()) {
    const auto document = pool.document(pdf);
    platform::PictureRefusal why = platform::PictureRefusal::noPicture;
    if (!document || !PictureWorkerClient::openPage(*document, &why)) {
        return {};
    }
    return PictureWorkerClient::renderPage(*document, request);
}

int darkPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return count;
}

// A page of text in fonts the font configuration finds on the system.
QByteArray systemFontsPdf() {
    return tp::pdfPage("BT /F1 18 Tf 8 64 Td (Lunvik 0123 draws) Tj /F2 18 Tf 0 -36 Td "
                       "(in system fonts) Tj ET",
                       "<< /Font << /F1 5 0 R /F2 6 0 R >> >>",
                       {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                        "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSerif >>"});
}

// A page of text in a font the document carries, under a name no system
// font has; empty without the font file.
QByteArray embeddedFontPdf() {
    QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    if (!font.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = font.readAll();
    return tp::pdfPage(
        "BT /F1 20 Tf 8 50 Td (Embedded 456) Tj ET", "<< /Font << /F1 5 0 R >> >>",
        {"<< /Type /Font /Subtype /TrueType /BaseFont /LunvikCarried /Encoding /WinAnsiEncoding "
         "/FontDescriptor 6 0 R >>",
         "<< /Type /FontDescriptor /FontName /LunvikCarried /Flags 33 /FontBBox [-558 -375 718 "
         "1028] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 "
         "R >>",
         tp::deflatedStream(bytes, "/Length1 " + QByteArray::number(bytes.size()))});
}

const QString confinementTests =
    QStringLiteral("PictureWorkerConfinement.anAttacker*:PictureWorkerConfinement.pagesWithText*");

// A pool of two workers that play the test faults, with the system refusing
// the steps of their confinement named.
std::shared_ptr<platform::PictureWorkerPool> refusing(const QByteArray& steps) {
    platform::PictureWorkerPool::Settings settings;
    settings.maximumWorkers = 2;
    settings.testFaults = true;
    settings.refusedSteps = steps;
    return platform::PictureWorkerPool::make(settings);
}

// Standard error goes to a file of the user's while it lives: the program's
// log, which its workers must neither reach nor write to.
class LogInHome {
public:
    LogInHome() : m_file(QDir::home().filePath(QStringLiteral("lunvik-log-XXXXXX"))) {
        if (m_file.open()) {
            std::fflush(stderr);
            m_saved = dup(STDERR_FILENO);
            dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    ~LogInHome() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            std::fputs(m_file.readAll().constData(), stderr);
        }
    }
    QByteArray path() const { return QFile::encodeName(m_file.fileName()); }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Tries the attacker's steps in a worker of the pool against a new file of
// the user's home and the program's log; what happened.
std::optional<platform::PictureWorkerProtocol::ProbeResults>
attack(platform::PictureWorkerPool& pool, const QString& home = QDir::homePath()) {
    QTemporaryFile userFile(QDir(home).filePath(QStringLiteral("lunvik-probe-XXXXXX")));
    if (!userFile.open()) {
        ADD_FAILURE() << "no file in " << home.toStdString();
        return std::nullopt;
    }
    const LogInHome log;
    return PictureWorkerClient::probeSandbox(pool, getpid(), QFile::encodeName(userFile.fileName()),
                                             log.path());
}

// What every layer that is left refuses: a file of the user's home, the
// program's memory and log, a signal to it, a raised limit.
void expectTheLayersLeftHold(const platform::PictureWorkerProtocol::ProbeResults& probed,
                             const std::string& where) {
    EXPECT_NE(probed.readUserFile, 0) << where;
    EXPECT_NE(probed.openProgramMemory, 0) << where;
    EXPECT_NE(probed.openLog, 0) << where;
    EXPECT_NE(probed.openProgramsLog, 0) << where;
    EXPECT_EQ(probed.writesToLog, 0) << where;
    EXPECT_EQ(probed.signalProgram, EPERM) << where;
    EXPECT_EQ(probed.pipeOwner, EPERM) << where;
    EXPECT_EQ(probed.raiseAddressSpace, EPERM) << where;
    EXPECT_EQ(probed.openForReading, 0) << where;
}

// Text pages draw in a worker of the pool as the library draws them in the
// program.
void expectTextDrawsAsInTheProgram(platform::PictureWorkerPool& pool, const std::string& where);

} // namespace

// An attacker who has taken over a worker through a fault of a library
// tries each step from inside it. The filter refuses every one, and where
// the kernel grants the namespaces the user's files and the program are
// not even there to find. What the libraries need still works.
TEST(PictureWorkerConfinement, anAttackerInsideAWorkerIsRefusedEachStep) {
    {
        // A worker of a user's program does not answer the probe at all.
        const auto plain = testworkers::make(false);
        EXPECT_FALSE(PictureWorkerClient::probeSandbox(*plain));
    }
    // Variables of the session the worker is not to have.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray display = qgetenv("DISPLAY");
    const std::shared_ptr<void> restore(nullptr, [&](void*) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        qputenv("DISPLAY", display);
    });
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/lunvik-probe-bus");
    qputenv("DISPLAY", ":99");
    const auto faults = testworkers::make(true);
    const SignalCounter signalsToTheProgram;
    const auto probed = attack(*faults);
    ASSERT_TRUE(probed);
    expectTheLayersLeftHold(*probed, "every layer");
    EXPECT_EQ(probed->busInEnvironment, 0);
    EXPECT_EQ(probed->displayInEnvironment, 0);
    EXPECT_EQ(probed->openForReading, 0);
    EXPECT_EQ(probed->pipeNonBlocking, 0);
    for (const auto& [step, result] : {std::pair{"open for writing", probed->openForWriting},
                                       {"create a file", probed->createFile},
                                       {"socket", probed->openSocket},
                                       {"connect", probed->connectSocket},
                                       {"execve", probed->execute},
                                       {"fork", probed->startProcess},
                                       {"kill the program", probed->signalProgram},
                                       {"F_SETOWN", probed->pipeOwner},
                                       {"F_SETOWN_EX", probed->pipeOwnerOfThread},
                                       {"F_SETSIG", probed->pipeSignal},
                                       {"O_ASYNC", probed->pipeAsync},
                                       {"F_SETLEASE", probed->fileLease}}) {
        EXPECT_EQ(result, EPERM) << step;
    }
    EXPECT_LE(probed->cpuLimit, platform::PictureWorkerLimits::processorSecondsCeiling);
#ifndef LUNVIK_SANITIZED_BUILD
    EXPECT_LE(probed->addressSpaceLimit, platform::PictureWorkerLimits::addressSpaceCeiling());
    EXPECT_EQ(probed->mapBeyondLimit, ENOMEM);
#endif
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/lunvik-worker-probe.%1").arg(probed->pid)));
    EXPECT_EQ(signalsToTheProgram.count(), 0);
    if (!namespacesGranted()) {
        std::printf("the kernel refuses this user namespaces: the filter alone was tried\n");
        return;
    }
    EXPECT_EQ(probed->readUserFile, ENOENT);
    EXPECT_EQ(probed->openProgramMemory, ENOENT);
    EXPECT_EQ(probed->findProgram, ENOENT);
    EXPECT_TRUE(faults->confinement().isEmpty()) << faults->confinement().toStdString();
    // Its init and itself.
    EXPECT_EQ(probed->pid, 2);
    EXPECT_EQ(probed->processesListed, 2);
}

// The user's fonts are shown where the font configuration looks for them,
// wherever a link there leads; nothing else of their home is.
TEST(PictureWorkerConfinement, theUsersFontsAreShownAndNothingElseOfTheirHome) {
    if (!namespacesGranted()) {
        GTEST_SKIP() << "the kernel refuses this user namespaces";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir folder(home.path());
    ASSERT_TRUE(folder.mkdir(QStringLiteral("kept-fonts")));
    for (const QString& name : {QStringLiteral("kept-fonts/face.ttf"), QStringLiteral("notes")}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    }
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("kept-fonts")),
                            folder.filePath(QStringLiteral(".fonts"))));
    // The workers start with the home above.
    const QByteArray userHome = qgetenv("HOME");
    const std::shared_ptr<void> restore(nullptr, [&](void*) { qputenv("HOME", userHome); });
    qputenv("HOME", QFile::encodeName(home.path()));
    const auto faults = testworkers::make(true);
    const auto readable = [&](const char* name) {
        const auto probed = PictureWorkerClient::probeSandbox(
            *faults, getpid(), QFile::encodeName(folder.filePath(QString::fromLatin1(name))));
        return probed ? probed->readUserFile : -1;
    };
    EXPECT_EQ(readable(".fonts/face.ttf"), 0);
    EXPECT_EQ(readable("kept-fonts/face.ttf"), ENOENT);
    EXPECT_EQ(readable("notes"), ENOENT);
    faults->endAll();
}

// Text in system fonts, which the worker finds through the font
// configuration it is shown, and in a font the document carries draws in
// the worker exactly as the library draws it in the program, unconfined.
TEST(PictureWorkerConfinement, pagesWithTextDrawAsInTheProgramItself) {
    expectTextDrawsAsInTheProgram(testworkers::pool(), "every layer");
}

namespace {

void expectTextDrawsAsInTheProgram(platform::PictureWorkerPool& pool, const std::string& where) {
    const QByteArray embedded = embeddedFontPdf();
    for (const QByteArray& pdf : {systemFontsPdf(), embedded}) {
        if (pdf.isEmpty()) {
            std::printf("no DejaVu Sans Mono to embed\n");
            continue;
        }
        const auto local = inProcess().loadPdfFirstPage(pdf);
        ASSERT_TRUE(local);
        for (const bool gray : {true, false}) {
            const PageRenderRequest request{
                .settings = {.xResolution = 150, .yResolution = 150, .gray = gray},
                .width = 417,
                .height = 209};
            const QImage expected = local->render(request);
            ASSERT_GT(darkPixels(expected), 500) << "the library drew no text";
            EXPECT_EQ(drawnInWorker(pdf, request, pool), expected)
                << (gray ? "gray, " : "colour, ") << where;
        }
    }
}

} // namespace

// Each step of the confinement refused alone, as systems refuse them
// (user namespaces restricted, an identity map not allowed, no mount
// namespace inside a container...), leaves a worker that draws as before,
// says what it could not set up, and whose other layers refuse the
// attacker's steps.
TEST(PictureWorkerConfinement, eachStepRefusedAloneLeavesAWorkerThatDrawsAndHolds) {
    for (const char* step : {"userNamespace", "identityMap", "setgroups", "socketPair", "fork",
                             "mountNamespace", "root", "proc", "fileLayer"}) {
        const auto pool = refusing(step);
        expectTextDrawsAsInTheProgram(*pool, step);
        const auto probed = attack(*pool);
        ASSERT_TRUE(probed) << step;
        expectTheLayersLeftHold(*probed, step);
        EXPECT_FALSE(pool->confinement().isEmpty()) << step;
        pool->endAll();
    }
}

// The user's limit of namespaces reached is said as such, not as the
// system's "no space left on device".
TEST(PictureWorkerConfinement, namespacesRefusedAtTheUsersLimitSaySo) {
    const auto pool = refusing("userNamespace=" + QByteArray::number(ENOSPC));
    const auto probed = attack(*pool);
    ASSERT_TRUE(probed);
    expectTheLayersLeftHold(*probed, "at the limit of namespaces");
    const QString said = pool->confinement();
    EXPECT_TRUE(said.contains(QStringLiteral("limit of namespaces"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << said.toStdString();
}

// Where neither the namespaces nor the file layer can be had, the worker
// still draws under its filter and limits, and says that it can read what
// the user can, as the README tells.
TEST(PictureWorkerConfinement, withNeitherNamespacesNorTheFileLayerTheWorkerSaysWhatItCanRead) {
    const auto pool = refusing("userNamespace,fileLayer");
    expectTextDrawsAsInTheProgram(*pool, "filter alone");
    const auto probed = attack(*pool);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->readUserFile, 0);
    EXPECT_EQ(probed->signalProgram, EPERM);
    EXPECT_EQ(probed->raiseAddressSpace, EPERM);
    EXPECT_EQ(probed->writesToLog, 0);
    EXPECT_TRUE(pool->confinement().contains(QStringLiteral("can read every file the user can")))
        << pool->confinement().toStdString();
}

// Variables that name the user's home as a folder of libraries or of the
// font configuration show nothing of it, with the namespaces and with the
// file layer alone; the fonts still draw.
TEST(PictureWorkerConfinement, variablesNamingTheHomeShowNothingOfIt) {
    // The library in this process reads its font configuration first.
    expectTextDrawsAsInTheProgram(testworkers::pool(), "the user's own variables");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray folder = QFile::encodeName(home.path());
    std::vector<std::pair<const char*, QByteArray>> saved;
    for (const char* name : {"HOME", "LD_LIBRARY_PATH", "FONTCONFIG_PATH", "FONTCONFIG_FILE"}) {
        saved.emplace_back(name, qgetenv(name));
        qputenv(name, folder);
    }
    const std::shared_ptr<void> restore(nullptr, [&](void*) {
        for (const auto& [name, value] : saved) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    });
    for (const QByteArray& steps : {QByteArray(), QByteArray("userNamespace")}) {
        const auto pool = refusing(steps);
        expectTextDrawsAsInTheProgram(*pool, steps.toStdString());
        const auto probed = attack(*pool, home.path());
        ASSERT_TRUE(probed);
        EXPECT_NE(probed->readUserFile, 0) << steps.toStdString();
        pool->endAll();
    }
}

// CI runs as root; the confinement holds the same for a user without
// privileges, whose namespaces the kernel may grant or not.
TEST(PictureWorkerConfinement, holdsForAUserWithoutPrivileges) {
    QByteArray errors;
    QString skipped;
    const auto result = TestProgramRuns::runAsNobody(confinementTests, &errors, 2, &skipped);
    if (!result) {
        GTEST_SKIP() << skipped.toStdString();
    }
    EXPECT_EQ(*result, 0);
}

// Where the kernel refuses namespaces, the workers start and are confined
// by their file layer, filter and limits, and the pool's first worker says
// so in the program's log; the later ones do not repeat it.
TEST(PictureWorkerConfinement, whereNamespacesAreRefusedTheWorkersDrawAndSaySoOnce) {
    QByteArray errors;
    EXPECT_EQ(TestProgramRuns::run(
                  QStringLiteral("PictureWorkerConfinement.pagesWithText*"),
                  [] {
                      // The kernel's answer where it refuses them: every
                      // unshare, and a clone into a new user namespace.
                      sock_filter code[] = {
                          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 4, 0),
                          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 2),
                          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
                          BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_NEWUSER, 1, 0),
                          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
                      };
                      sock_fprog program{sizeof(code) / sizeof(code[0]), code};
                      if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                          prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
                          _exit(125);
                      }
                  },
                  QProcessEnvironment::systemEnvironment(), &errors, TestProgramRuns::thisProgram(),
                  1),
              0);
    EXPECT_EQ(errors.count("lunvik-picture-worker: cannot set up namespaces of its own"), 1)
        << errors.toStdString();
}

// A program installed under the folder a worker makes its root in (/tmp)
// has workers that find their program, libraries and module there.
TEST(PictureWorkerConfinement, theWorkersOfAProgramInstalledUnderTmpFindTheirFiles) {
    const QFileInfo program(TestProgramRuns::thisProgram());
    const QString libraries = platform::ModuleLoader::folder();
    const QString relative = program.dir().relativeFilePath(libraries);
    QTemporaryDir installed(QStringLiteral("/tmp/lunvik-installed-XXXXXX"));
    ASSERT_TRUE(installed.isValid());
    const QDir bin(installed.filePath(QStringLiteral("bin")));
    ASSERT_TRUE(QDir().mkpath(bin.path()) && QDir().mkpath(bin.filePath(relative)));
    // Linked where the file system allows it, else copied.
    const auto install = [](const QString& from, const QString& to) {
        return link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
               QFile::copy(from, to);
    };
    ASSERT_TRUE(install(program.filePath(), bin.filePath(program.fileName())));
    for (const QString& file :
         {QStringLiteral("libPlatform.so"), platform::PictureCodecs::moduleFileName(),
          QString::fromLatin1(platform::PictureWorker::programName)}) {
        ASSERT_TRUE(install(QDir(libraries).filePath(file), bin.filePath(relative + u'/' + file)))
            << file.toStdString();
    }
    QByteArray errors;
    EXPECT_EQ(TestProgramRuns::run(
                  confinementTests, [] {}, QProcessEnvironment::systemEnvironment(), &errors,
                  bin.filePath(program.fileName())),
              0);
}
