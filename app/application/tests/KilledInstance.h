#pragma once

// An instance of the application in a process of its own, off the session
// bus, with the data folder given: it opens a package, changes and saves it
// as asked, says it is ready, and is killed, by the test or at a chosen call
// through the file system shim.

#include <QProcess>
#include <QString>

#include <memory>

class KilledInstance {
public:
    struct Settings {
        // XDG_DATA_HOME and XDG_CONFIG_HOME.
        QString dataHome;
        QString configHome;
        // The application's name, which names its data folder.
        QString applicationName = QStringLiteral("Lunvik");
        QString open;
        // Set as the document's repeat count, then saved in place by autosave.
        int repeats = 0;
        // Saved there as Save As saves, after the change.
        QString saveTo;
        // On a file system that cannot exchange two names.
        bool withoutExchange = false;
        // The shim's LUNVIK_SHIM_ARM and LUNVIK_SHIM_KILL_AT ("sync:3").
        QString armOn;
        QString killAt;
    };

    explicit KilledInstance(Settings settings);
    ~KilledInstance();
    KilledInstance(const KilledInstance&) = delete;
    KilledInstance& operator=(const KilledInstance&) = delete;

    // Starts it; true once it is ready or was killed at its chosen call.
    bool start();
    // Kills it if it still runs; true once it has ended by a kill.
    bool kill();
    // Whether the shim killed it before it was ready.
    bool killedOnItsOwn() const { return m_killedOnItsOwn; }

private:
    Settings m_settings;
    std::unique_ptr<QProcess> m_process;
    bool m_killedOnItsOwn = false;
};
