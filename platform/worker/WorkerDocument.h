#pragma once

#include "platform/worker/SharedMemory.h"

#include <cstdint>
#include <memory>

namespace platform {

class PictureWorkerPool;

// A document's bytes as the picture workers of one pool get them: once, in
// sealed shared memory that each worker maps when it first opens the
// document, and known to them by a number no other document of the pool
// takes. Made by PictureWorkerPool::document; it keeps its pool, whose
// workers forget it when it goes.
class WorkerDocument {
public:
    WorkerDocument(const WorkerDocument&) = delete;
    WorkerDocument& operator=(const WorkerDocument&) = delete;

    std::uint64_t id() const { return m_id; }
    const SharedMemory& memory() const { return m_memory; }
    PictureWorkerPool& pool() const { return *m_pool; }

private:
    friend class PictureWorkerPool;
    WorkerDocument(std::shared_ptr<PictureWorkerPool> pool, std::uint64_t id, SharedMemory memory)
        : m_pool(std::move(pool)), m_id(id), m_memory(std::move(memory)) {}

    std::shared_ptr<PictureWorkerPool> m_pool;
    std::uint64_t m_id;
    SharedMemory m_memory;
};

} // namespace platform
