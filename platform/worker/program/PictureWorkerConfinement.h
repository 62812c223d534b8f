#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What of its confinement a picture worker could set up, gathered while it
// confines itself and told to the program in its first message
// (PictureWorkerProtocol::Hello), which says it once for all its workers.
class PictureWorkerConfinement {
public:
    // A layer is in force.
    void add(std::uint32_t layer) { m_layers |= layer; }
    void remove(std::uint32_t layer) { m_layers &= ~layer; }
    std::uint32_t layers() const { return m_layers; }
    // A step could not be taken: `what` names it, `error` is the system's
    // error number.
    void refused(const std::string& what, int error);
    // What could not be set up and what confines the worker then; empty
    // when every layer is in force.
    std::string account() const;

private:
    std::uint32_t m_layers = 0;
    std::string m_refused;
};

} // namespace platform
