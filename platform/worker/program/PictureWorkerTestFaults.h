#pragma once

#include "platform/worker/PictureWorkerProtocol.h"

#include <QByteArrayView>

#include <optional>

namespace platform {

// Faults the tests make a picture worker play, by a marker in the
// document's bytes: a crash when the document is opened or drawn, an
// opening or a drawing that never ends, a slow drawing (busy for a second
// and a half); and the attack steps of the probe. Only where the program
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

    // Whether this worker plays faults; read once, before it is confined.
    static void readSetting();
    // Plays the fault the document's bytes ask for at this stage, if any.
    static void act(Stage stage, QByteArrayView document);
    // Tries, as an attacker who has taken over the confined worker would,
    // what its confinement forbids, and what it needs; tells what
    // happened. Nothing where faults are off.
    static std::optional<PictureWorkerProtocol::ProbeResults>
    probe(const PictureWorkerProtocol::SandboxProbe& request);
};

} // namespace platform
