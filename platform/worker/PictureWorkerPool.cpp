#include "platform/worker/PictureWorkerPool.h"

#include "platform/Log.h"
#include "platform/WorkQueue.h"
#include "platform/worker/PictureWorker.h"
#include "platform/worker/WorkerDocument.h"

#include <QtGlobal>

#include <algorithm>
#include <tuple>

namespace platform {

namespace {

// Tells the worker to forget the document if it has it open.
void closeDocument(PictureWorker& worker, std::uint64_t document) {
    if (worker.documents().erase(document) != 0) {
        PictureWorker::Protocol::Close close{{PictureWorker::Protocol::Kind::close, 0}, document};
        worker.post(close.header, sizeof(close));
    }
}

} // namespace

PictureWorkerPool::Settings PictureWorkerPool::Settings::fromEnvironment() {
    Settings settings;
    settings.testFaults = qgetenv(PictureWorkerLimits::testFaultsVariable) == "1";
    bool valid = false;
    const qint64 deadline =
        qEnvironmentVariableIntValue(PictureWorkerLimits::deadlineVariable, &valid);
    if (valid && deadline > 0) {
        settings.deadline = std::chrono::milliseconds(deadline);
    }
    return settings;
}

std::shared_ptr<PictureWorkerPool> PictureWorkerPool::make(const Settings& settings) {
    return std::shared_ptr<PictureWorkerPool>(new PictureWorkerPool(settings));
}

PictureWorkerPool::PictureWorkerPool(const Settings& settings)
    : m_settings(settings),
      m_queue(std::make_unique<WorkQueue>(WorkQueue::Options{
          .name = QStringLiteral("Picture workers"), .maxThreadCount = 2, .endedByOwner = true})) {
    // Idle workers are ended, and those killed from outside waited for,
    // from the start, whatever asks for them.
    m_queue->run([this] { reapIdle(); });
}

PictureWorkerPool::PictureWorkerPool(std::shared_ptr<PictureWorkerPool> of)
    : m_settings(of->m_settings), m_of(std::move(of)) {}

std::shared_ptr<PictureWorkerPool> PictureWorkerPool::background() {
    if (m_of) {
        return shared_from_this();
    }
    return std::shared_ptr<PictureWorkerPool>(new PictureWorkerPool(shared_from_this()));
}

PictureWorkerPool::~PictureWorkerPool() {
    if (m_of) {
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_stopped = true;
    }
    m_stopping.notify_all();
    m_freed.notify_all();
    m_queue->waitForDone();
    endAll();
}

std::chrono::milliseconds PictureWorkerPool::deadline(PictureWorkerLimits::Request request) const {
    const auto limit = PictureWorkerLimits::deadline(request);
    return m_settings.deadline.count() > 0 ? std::min(limit, m_settings.deadline) : limit;
}

std::shared_ptr<const WorkerDocument> PictureWorkerPool::document(QByteArrayView bytes) {
    auto memory = SharedMemory::sealedCopy("lunvik-document", bytes);
    if (!memory) {
        return nullptr;
    }
    std::uint64_t id = 0;
    {
        std::lock_guard lock(user().m_lock);
        id = ++user().m_lastDocument;
    }
    return std::shared_ptr<const WorkerDocument>(
        new WorkerDocument(shared_from_this(), id, std::move(*memory)),
        [](const WorkerDocument* document) {
            document->pool().forget(document->id());
            delete document;
        });
}

std::unique_ptr<PictureWorker> PictureWorkerPool::startWorker() {
    return PictureWorker::start(
        {.testFaults = m_settings.testFaults,
         .refusedSteps = m_settings.refusedSteps,
         .confinementTold = [this](const QString& account) { tellConfinement(account); }});
}

void PictureWorkerPool::tellConfinement(const QString& account) {
    std::lock_guard lock(m_confinementLock);
    if (m_confinementTold && account == m_confinement) {
        return;
    }
    if (!account.isEmpty()) {
        Log::line(QStringLiteral("lunvik-picture-worker: ") + account);
    } else if (m_confinementTold) {
        Log::line(QStringLiteral("lunvik-picture-worker: every layer of its confinement is in "
                                 "force again"));
    }
    m_confinement = account;
    m_confinementTold = true;
}

QString PictureWorkerPool::confinement() const {
    if (m_of) {
        return m_of->confinement();
    }
    std::lock_guard lock(m_confinementLock);
    return m_confinement;
}

PictureWorkerPool::Lease::Lease(PictureWorkerPool* pool, std::unique_ptr<PictureWorker> worker,
                                std::uint64_t memory)
    : m_pool(pool), m_worker(std::move(worker)), m_memory(memory) {}

PictureWorkerPool::Lease::Lease(PictureWorkerError::Cause failure) : m_failure(failure) {}

PictureWorkerPool::Lease::Lease(Lease&& other) noexcept
    : m_pool(other.m_pool), m_worker(std::move(other.m_worker)),
      m_memory(std::exchange(other.m_memory, 0)) {}

PictureWorkerPool::Lease::~Lease() {
    if (m_worker) {
        m_pool->giveBack(std::move(m_worker), m_memory);
    }
}

PictureWorkerPool::Lease PictureWorkerPool::acquire(std::uint64_t document, std::uint64_t memory,
                                                    std::uint64_t smallDocument) {
    // The one place the pool learns whose request it is.
    return user().request(isBackground(), document, memory, smallDocument);
}

PictureWorkerPool::Lease PictureWorkerPool::request(bool background, std::uint64_t document,
                                                    std::uint64_t memory,
                                                    std::uint64_t smallDocument) {
    memory = std::min(memory, m_settings.memoryBudget);
    const std::uint64_t growth =
        memory > 0 ? memory : PictureWorkerLimits::addressSpaceGrowthForSmall(smallDocument);
    const auto until = std::chrono::steady_clock::now() + m_settings.waitDeadline;
    std::unique_lock lock(m_lock);
    const Waiter waiter{++m_lastTicket, memory, background};
    m_waiting.push_back(waiter);
    const auto leaveQueue = [&] {
        std::erase_if(m_waiting,
                      [&](const Waiter& other) { return other.ticket == waiter.ticket; });
        // Those behind it may go now.
        m_freed.notify_all();
    };
    for (;;) {
        // Workers killed from outside while idle go first: a request given
        // one would fail for nothing.
        std::vector<std::unique_ptr<PictureWorker>> gone;
        dropGone(gone);
        if (m_stopped) {
            leaveQueue();
            return Lease(PictureWorkerError::Cause::unavailable);
        }
        if (mayGrant(waiter)) {
            leaveQueue();
            std::unique_ptr<PictureWorker> worker = takeWorker(document, growth, background);
            m_busy.push_back({waiter.ticket, 0, {}, background});
            m_granted += memory;
            lock.unlock();
            gone.clear();
            PictureWorkerError::Cause why = PictureWorkerError::Cause::unavailable;
            worker = prepare(std::move(worker), growth, background, why);
            lock.lock();
            const auto busy = std::find_if(m_busy.begin(), m_busy.end(), [&](const Busy& entry) {
                return entry.ticket == waiter.ticket;
            });
            if (!worker) {
                m_busy.erase(busy);
                m_granted -= memory;
                m_freed.notify_all();
                return Lease(why);
            }
            busy->pid = worker->pid();
            busy->kill = worker->killer();
            return Lease(this, std::move(worker), memory);
        }
        if (m_freed.wait_until(lock, until) == std::cv_status::timeout && !mayGrant(waiter)) {
            leaveQueue();
            Log::line(QStringLiteral("a picture was refused: it waited %1 ms for a picture worker "
                                     "and its memory while other pictures took them")
                          .arg(m_settings.waitDeadline.count()));
            return Lease(PictureWorkerError::Cause::busy);
        }
    }
}

bool PictureWorkerPool::mayGrant(const Waiter& waiter) const {
    // The user's requests go first, each kind in the order they came.
    const bool userWaits = std::any_of(m_waiting.begin(), m_waiting.end(),
                                       [](const Waiter& other) { return !other.background; });
    if (waiter.background && userWaits) {
        return false;
    }
    if (waiter.memory > 0) {
        const bool ahead =
            std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Waiter& other) {
                return other.ticket < waiter.ticket && other.memory > 0 &&
                       other.background == waiter.background;
            });
        if (ahead || m_granted + waiter.memory > m_settings.memoryBudget) {
            return false;
        }
        // Background requests leave the user's share while any other
        // request is under way; alone, one may take what it needs.
        if (waiter.background && m_granted > 0 &&
            m_granted + waiter.memory + m_settings.userReserve > m_settings.memoryBudget) {
            return false;
        }
    }
    return mayServe(waiter.background) &&
           (!m_idle.empty() ||
            m_busy.size() + m_starting < std::max(1u, m_settings.maximumWorkers));
}

std::unique_ptr<PictureWorker>
PictureWorkerPool::takeWorker(std::uint64_t document, std::uint64_t growth, bool background) {
    if (m_idle.empty()) {
        return nullptr;
    }
    // The worker that has the document open; else the one holding the
    // fewest documents, which it then opens. One whose limit has room for
    // the request first: another would have to make way for a fresh one
    // where the program may not raise a limit. Then one already running at
    // the request's priority: those that served the background are kept
    // for it, since only privilege raises them again for the user's.
    std::vector<bool> roomy;
    for (const auto& worker : m_idle) {
        roomy.push_back(worker->hasRoomFor(growth));
    }
    const auto rank = [&](std::size_t i) {
        const bool opened = document != 0 && m_idle[i]->documents().count(document) != 0;
        return std::tuple(!roomy[i], m_idle[i]->runsInBackground() != background, !opened,
                          m_idle[i]->documents().size());
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < m_idle.size(); ++i) {
        if (rank(i) < rank(best)) {
            best = i;
        }
    }
    const auto chosen = m_idle.begin() + std::ptrdiff_t(best);
    std::unique_ptr<PictureWorker> worker = std::move(*chosen);
    m_idle.erase(chosen);
    return worker;
}

std::unique_ptr<PictureWorker> PictureWorkerPool::prepare(std::unique_ptr<PictureWorker> worker,
                                                          std::uint64_t growth, bool background,
                                                          PictureWorkerError::Cause& why) {
    // A worker that holds too much for the request's memory to be added
    // within a limit only privilege raises makes way for a fresh one,
    // whose limit is the highest; so does one sent to the background that
    // only privilege brings back for the user's request: a fresh start
    // costs less than the user's picture sharing the processors with
    // other programs'. One that does not come up fails the request, as
    // one that fails it does. A worker that cannot be sent to the
    // background serves the request as it runs.
    for (int tries = 0; tries < 2; ++tries) {
        if (!worker) {
            worker = startWorker();
        }
        if (!worker) {
            why = PictureWorkerError::Cause::unavailable;
            return nullptr;
        }
        if (const auto failure = worker->awaitReady(deadline(PictureWorkerLimits::Request::open))) {
            why = *failure;
            return nullptr;
        }
        switch (worker->holdTo(growth)) {
        case PictureWorker::Hold::held:
            if (worker->runInBackground(background) || background) {
                return worker;
            }
            worker.reset();
            break;
        case PictureWorker::Hold::cannotRaise:
            worker.reset();
            break;
        case PictureWorker::Hold::failed:
            why = PictureWorkerError::Cause::crashed;
            return nullptr;
        }
    }
    why = PictureWorkerError::Cause::unavailable;
    return nullptr;
}

bool PictureWorkerPool::mayServe(bool background) const {
    if (!background) {
        return true;
    }
    const auto inBackground = std::count_if(m_busy.begin(), m_busy.end(),
                                            [](const Busy& busy) { return busy.background; });
    // A pool of one worker has none to spare: it takes its turns.
    const unsigned most = std::max(1u, m_settings.maximumWorkers);
    return most < 2 || unsigned(inBackground) + 1 < most;
}

void PictureWorkerPool::prestart() {
    if (m_of) {
        m_of->prestart();
        return;
    }
    std::unique_ptr<PictureWorker> retired;
    std::lock_guard lock(m_lock);
    std::size_t running = m_idle.size() + m_busy.size() + m_starting;
    const std::size_t wanted = m_settings.maximumWorkers;
    // One worker at least is kept that can open a page: where every idle
    // one was held to less, the one used least recently makes way for a
    // fresh one (it is ended outside the lock).
    const std::uint64_t page = PictureWorkerLimits::addressSpaceGrowthForOpen(0);
    if (running >= wanted && !m_idle.empty() && !m_prestarting && !m_stopped &&
        std::none_of(m_idle.begin(), m_idle.end(),
                     [&](const auto& worker) { return worker->hasRoomFor(page); })) {
        const auto oldest =
            std::min_element(m_idle.begin(), m_idle.end(), [](const auto& a, const auto& b) {
                return a->lastUsed() < b->lastUsed();
            });
        retired = std::move(*oldest);
        m_idle.erase(oldest);
        --running;
    }
    if (m_prestarting || m_stopped || running >= wanted) {
        return;
    }
    m_prestarting = true;
    const auto more = unsigned(wanted - running);
    m_starting += more;
    // A start returns once the worker's program runs; the workers set
    // themselves up side by side.
    m_queue->run([this, more, generation = m_generation] {
        for (unsigned i = 0; i < more; ++i) {
            bool stopped = false;
            {
                std::lock_guard lock(m_lock);
                stopped = m_stopped;
            }
            std::unique_ptr<PictureWorker> worker = stopped ? nullptr : startWorker();
            std::unique_ptr<PictureWorker> stale;
            std::lock_guard lock(m_lock);
            --m_starting;
            if (worker && generation == m_generation && !m_stopped) {
                m_idle.push_back(std::move(worker));
            } else {
                stale = std::move(worker);
            }
            m_freed.notify_all();
        }
        std::lock_guard lock(m_lock);
        m_prestarting = false;
    });
}

void PictureWorkerPool::giveBack(std::unique_ptr<PictureWorker> worker, std::uint64_t memory) {
    std::unique_ptr<PictureWorker> retired;
    {
        std::lock_guard lock(m_lock);
        m_granted -= memory;
        std::erase_if(m_busy, [&](const Busy& busy) { return busy.pid == worker->pid(); });
        const bool spent =
            worker->processorSeconds() > double(PictureWorkerLimits::processorSecondsCeiling / 2);
        if (worker->isRunning() && !spent && !m_stopped) {
            sendForgotten(*worker);
        }
        if (worker->isRunning() && !spent && !m_stopped) {
            m_idle.push_back(std::move(worker));
        } else {
            retired = std::move(worker);
        }
        // Requests wait for a worker or for memory: each looks again, a
        // background one too, though it may not take what it would be given.
        m_freed.notify_all();
    }
    // A worker that failed was ended already; one that spent its time is
    // ended here, outside the lock.
    retired.reset();
}

void PictureWorkerPool::forget(std::uint64_t document) {
    if (m_of) {
        m_of->forget(document);
        return;
    }
    std::lock_guard lock(m_lock);
    for (const auto& worker : m_idle) {
        closeDocument(*worker, document);
    }
    // A busy worker forgets it when it comes back.
    if (!m_busy.empty()) {
        m_forgotten.push_back(document);
    }
}

void PictureWorkerPool::sendForgotten(PictureWorker& worker) {
    for (const std::uint64_t document : m_forgotten) {
        closeDocument(worker, document);
    }
    if (m_busy.empty()) {
        m_forgotten.clear();
    }
}

std::vector<pid_t> PictureWorkerPool::processes() const {
    if (m_of) {
        return m_of->processes();
    }
    std::lock_guard lock(m_lock);
    std::vector<pid_t> pids;
    for (const Busy& busy : m_busy) {
        if (busy.pid > 0) {
            pids.push_back(busy.pid);
        }
    }
    for (const auto& worker : m_idle) {
        pids.push_back(worker->pid());
    }
    return pids;
}

void PictureWorkerPool::endIdleWorkers() {
    if (m_of) {
        m_of->endIdleWorkers();
        return;
    }
    std::vector<std::unique_ptr<PictureWorker>> ended;
    {
        std::lock_guard lock(m_lock);
        ended.swap(m_idle);
        ++m_generation;
    }
}

void PictureWorkerPool::endAll() {
    if (m_of) {
        m_of->endAll();
        return;
    }
    std::vector<std::unique_ptr<PictureWorker>> ended;
    {
        std::lock_guard lock(m_lock);
        ended.swap(m_idle);
        ++m_generation;
        // The leases of the busy ones find them ended and give them back.
        for (const Busy& busy : m_busy) {
            if (busy.kill) {
                busy.kill();
            }
        }
    }
}

void PictureWorkerPool::dropGone(std::vector<std::unique_ptr<PictureWorker>>& gone) {
    for (auto it = m_idle.begin(); it != m_idle.end();) {
        if ((*it)->stillThere()) {
            ++it;
        } else {
            gone.push_back(std::move(*it));
            it = m_idle.erase(it);
        }
    }
}

void PictureWorkerPool::reapIdle() {
    const auto lifetime = m_settings.idleLifetime;
    for (;;) {
        std::vector<std::unique_ptr<PictureWorker>> ended;
        std::unique_lock lock(m_lock);
        if (m_stopping.wait_for(lock, lifetime / 4, [this] { return m_stopped; })) {
            return;
        }
        // One killed from outside is waited for now, not left a zombie
        // until the next request.
        dropGone(ended);
        const auto now = std::chrono::steady_clock::now();
        // The most recently used worker stays warm.
        std::sort(m_idle.begin(), m_idle.end(),
                  [](const auto& a, const auto& b) { return a->lastUsed() > b->lastUsed(); });
        while (m_idle.size() > 1 && now - m_idle.back()->lastUsed() > lifetime) {
            ended.push_back(std::move(m_idle.back()));
            m_idle.pop_back();
        }
        lock.unlock();
    }
}

} // namespace platform
