// A save on a file system that cannot exchange two names, killed between its
// two renames, leaves no package under its name; the next open and the next
// start put it back as it was last saved, and say so in the window.

#include "KilledInstance.h"

#include "app/application/Application.h"
#include "core/document/application/PrintJobDocument.h"
#include "core/document/package/DocumentPackage.h"
#include "core/launch/AppDelegate.h"
#include "core/window/DocumentWindow.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PackagePutBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            << "run under a session bus of its own (tools/with-session-bus.sh)";
        platform::UserDefaults::setStandardFilePath(m_folder.filePath("defaults.plist"));
        lunvik::Application::registerDevicePlugin(
            platform::Bundle::named(QStringLiteral("RegionWorldwide")));
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            m_saved.emplace_back(name, qgetenv(name));
            const QString folder = m_folder.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            qputenv(name, QFile::encodeName(folder));
        }
        m_job = m_folder.filePath(QStringLiteral("Job.lunvik"));
    }
    void TearDown() override {
        m_delegate.reset();
        for (const auto& [name, value] : m_saved) {
            qputenv(name, value);
        }
    }

    static int repeatsIn(const QString& package) {
        kestrom::PrintJobDocument job;
        kestrom::DocumentPackage::read(job.job(), package);
        return job.job().imageRepeatXCount();
    }

    // The package, saved with repeat count 1, is opened by an instance of the
    // application given its name, changed to 2 and saved in place without
    // exchange: killed between the renames, it leaves no package there. The
    // save's renames are the kept version's note of the coming write, the
    // old package's step aside, and the new one's into its place.
    void leaveThePackageMissing(const QString& applicationName) {
        {
            kestrom::PrintJobDocument job;
            job.job().setImageRepeatXCount(1);
            kestrom::DocumentPackage::write(job.job(), m_job);
        }
        KilledInstance instance({.dataHome = m_folder.filePath(QStringLiteral("XDG_DATA_HOME")),
                                 .configHome = m_folder.filePath(QStringLiteral("XDG_CONFIG_HOME")),
                                 .applicationName = applicationName,
                                 .open = m_job,
                                 .repeats = 2,
                                 .withoutExchange = true,
                                 .armOn = QStringLiteral(".saving-"),
                                 .killAt = QStringLiteral("rename:3")});
        ASSERT_TRUE(instance.start());
        ASSERT_TRUE(instance.killedOnItsOwn());
        ASSERT_FALSE(QFileInfo::exists(m_job));
    }

    void launch(const QStringList& documents) {
        m_delegate = std::make_unique<kestrom::AppDelegate>();
        m_delegate->applicationWillFinishLaunching();
        m_delegate->applicationDidFinishLaunching(documents);
    }

    // The message that the package was put back, once it shows.
    static QMessageBox* putBackMessage() {
        QMessageBox* shown = nullptr;
        QTest::qWaitFor(
            [&] {
                for (QWidget* widget : QApplication::allWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(widget);
                    if (box && box->objectName() == QStringLiteral("ErrorSheet") &&
                        box->isVisible() && box->text().contains(QStringLiteral("put back"))) {
                        shown = box;
                    }
                }
                return shown != nullptr;
            },
            20000);
        return shown;
    }

    QStringList saveFolders() const {
        return QDir(m_folder.path())
            .entryList({QStringLiteral(".Job.lunvik.saving-*")}, QDir::AllEntries | QDir::Hidden);
    }

    QTemporaryDir m_folder;
    QString m_job;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
    std::unique_ptr<kestrom::AppDelegate> m_delegate;
};

} // namespace

TEST_F(PackagePutBackTest, TheNextOpenFindsThePackageAsLastSavedAndSaysSo) {
    // Another application name: this start knows nothing of it.
    ASSERT_NO_FATAL_FAILURE(leaveThePackageMissing(QStringLiteral("Lunvik")));
    launch({m_job});
    kestrom::DocumentController* controller = m_delegate->documentController();
    kestrom::Document* document = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (document = controller->documentForPath(m_job)) != nullptr; }, 20000));
    EXPECT_EQ(qobject_cast<kestrom::PrintJobDocument*>(document)->job().imageRepeatXCount(), 2);
    QMessageBox* message = putBackMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(),
              QStringLiteral("The document “Job.lunvik” was put back as it was last saved."));
    EXPECT_TRUE(message->informativeText().contains(m_job))
        << message->informativeText().toStdString();
    EXPECT_EQ(message->parentWidget()->window(), kestrom::DocumentWindow::windowFor(document));
    EXPECT_TRUE(QTest::qWaitFor([&] { return saveFolders().isEmpty(); }, 20000));
    EXPECT_EQ(repeatsIn(m_job), 2);
}

TEST_F(PackagePutBackTest, TheNextStartFindsThePackageAsLastSavedAndSaysSo) {
    // This application's name: the package is among its recent documents.
    ASSERT_NO_FATAL_FAILURE(leaveThePackageMissing(QCoreApplication::applicationName()));
    launch({});
    QMessageBox* message = putBackMessage();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->informativeText().contains(m_job))
        << message->informativeText().toStdString();
    EXPECT_EQ(repeatsIn(m_job), 2);
    EXPECT_TRUE(m_delegate->documentController()->recentDocumentPaths().contains(m_job));
    EXPECT_TRUE(QTest::qWaitFor([&] { return saveFolders().isEmpty(); }, 20000));
}
