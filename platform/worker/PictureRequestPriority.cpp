#include "platform/worker/PictureRequestPriority.h"

namespace platform {

namespace {

thread_local PictureRequestPriority::Level threadLevel = PictureRequestPriority::Level::user;

} // namespace

PictureRequestPriority::Level PictureRequestPriority::current() {
    return threadLevel;
}

PictureRequestPriority::Scope::Scope(Level level) : m_previous(threadLevel) {
    threadLevel = level;
}

PictureRequestPriority::Scope::~Scope() {
    threadLevel = m_previous;
}

} // namespace platform
