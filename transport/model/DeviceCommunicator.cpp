#include "transport/model/DeviceCommunicator.h"

namespace fennick {

DeviceCommunicator::~DeviceCommunicator() = default;

QString DeviceCommunicator::deviceIdentity() const {
    return {};
}

} // namespace fennick
