#pragma once

#include "platform/worker/PictureWorkerProtocol.h"

#include <QByteArrayView>

#include <optional>
#include <string>

namespace platform {

// Faults the tests make a picture worker play, by a marker in the
// document's bytes: a crash when the document is opened or drawn, an
// opening or a drawing that never ends, a slow drawing (busy for a second
// and a half), a drawing that aborts over a refused call; and the attack
// steps of the probe, and the steps of its confinement refused. Only where the program
// was started with PictureWorkerLimits::testFaultsVariable set to 1; a
// worker of a user's program never looks for them.
class PictureWorkerTestFaults {
public:
    enum class Stage { open, render };

    static constexpr const char* crashOnOpen = "lunvik-test-fault:crash-on-open";
    static constexpr const char* crashOnRender = "lunvik-test-fault:crash-on-render";
    static constexpr const char* stallOnOpen = "lunvik-test-fault:stall-on-open";
    static constexpr const char* stallOnRender = "lunvik-test-fault:stall-on-render";
    static constexpr const char* slowRender = "lunvik-test-fault:slow-render";
    // Makes a call its filter refuses (a socket), then aborts, as a
    // library that cannot go on without it does.
    static constexpr const char* refusedCallOnRender = "lunvik-test-fault:refused-call-on-render";

    // The steps of the worker's confinement a test can have the system
    // refuse (PictureWorkerLimits::refusedStepsVariable names them, with
    // commas between, each with `=<error number>` or EPERM).
    enum class Step {
        userNamespace,
        identityMap,
        setgroups,
        socketPair,
        fork,
        mountNamespace,
        root,
        proc,
        fileLayer,
    };

    // Whether this worker plays faults, and the steps refused; read once,
    // before it is confined.
    static void readSetting();
    // Whether the step is to fail as refused; errno is then set to why.
    static bool refuses(Step step);
    // Plays the fault the document's bytes ask for at this stage, if any.
    static void act(Stage stage, QByteArrayView document);
    // Tries, as an attacker who has taken over the confined worker would,
    // what its confinement forbids, and what it needs; tells what
    // happened. Nothing where faults are off.
    static std::optional<PictureWorkerProtocol::ProbeResults>
    probe(const PictureWorkerProtocol::SandboxProbe& request);
};

} // namespace platform
