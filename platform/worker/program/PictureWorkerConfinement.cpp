#include "platform/worker/program/PictureWorkerConfinement.h"

#include "platform/worker/PictureWorkerProtocol.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

using Protocol = PictureWorkerProtocol;

// The error in words, and what it means where the system's own words
// mislead: ENOSPC from a namespace is the user's limit of them.
std::string reason(int error) {
    if (error == ENOSPC) {
        return "the user's limit of namespaces is reached (/proc/sys/user/max_user_namespaces)";
    }
    if (error == ENOSYS || error == EOPNOTSUPP) {
        return "the kernel does not have it, or it is switched off";
    }
    return std::strerror(error);
}

} // namespace

void PictureWorkerConfinement::refused(const std::string& what, int error) {
    if (!m_refused.empty()) {
        m_refused += "; ";
    }
    m_refused += what + " (" + reason(error) + ")";
}

std::string PictureWorkerConfinement::account() const {
    if (m_refused.empty()) {
        return {};
    }
    std::string layers;
    if (m_layers & Protocol::namespaces) {
        layers += (m_layers & Protocol::ownRoot) ? "namespaces and a root of its own, "
                                                 : "namespaces of its own (without a root of "
                                                   "its own), ";
    }
    if (m_layers & Protocol::fileLayer) {
        layers += "a file layer that lets it read only what drawing takes, ";
    }
    std::string text = "cannot set up " + m_refused + "; it is confined by " + layers +
                       "its system-call filter and limits";
    if (!(m_layers & (Protocol::ownRoot | Protocol::fileLayer))) {
        text += " only, and can read every file the user can";
    }
    return text;
}

} // namespace platform
