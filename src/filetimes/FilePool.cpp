#include "filetimes/FilePool.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "filetimes/FileTimes.h"

namespace kairon::filetimes {

// One call of parallelFor or inOrder: the indices cut into chunks that the threads claim
// in index order, so that the caller's next rows are the ones done first.
struct FilePool::Batch {
    Batch(size_t count, size_t chunk, const std::function<void(size_t)>& work)
        : count(count), chunk(chunk), chunks((count + chunk - 1) / chunk), work(work),
          done(std::make_unique<std::atomic<bool>[]>(chunks))
    {
    }

    // Claims and runs the next chunk; false when none is left (or the batch was dropped).
    bool runNextChunk()
    {
        if (dropped.load(std::memory_order_relaxed))
            return false;
        const size_t c = next.fetch_add(1, std::memory_order_relaxed);
        if (c >= chunks)
            return false;
        for (size_t i = c * chunk, end = std::min(count, i + chunk); i < end; ++i)
            work(i);
        {
            // Set under the mutex that the waiter checks under, so no wake-up is lost. (The
            // atomic's own wait can sleep through its notify where the platform has no
            // futex: it hung the Windows build under wine.)
            const std::lock_guard lock(doneMutex);
            done[c].store(true, std::memory_order_release);
        }
        chunkDone.notify_all();
        return true;
    }

    // Waits until chunk c is done, running later chunks meanwhile.
    void awaitChunk(size_t c)
    {
        while (!done[c].load(std::memory_order_acquire)) {
            if (runNextChunk())
                continue;
            std::unique_lock lock(doneMutex);
            chunkDone.wait(lock, [&] { return done[c].load(std::memory_order_acquire); });
        }
    }

    const size_t count, chunk, chunks;
    const std::function<void(size_t)>& work;
    std::unique_ptr<std::atomic<bool>[]> done;
    std::mutex doneMutex;
    std::condition_variable chunkDone;
    std::atomic<size_t> next{0};
    std::atomic<bool> dropped{false};
    int helpersInside = 0; // under the pool's mutex
    std::condition_variable helpersLeft;
};

FilePool::FilePool(int threads)
{
    m_threads.reserve(static_cast<size_t>(std::max(threads, 0)));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { serve(); });
}

FilePool::~FilePool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void FilePool::serve()
{
    unsigned long seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || (m_batch && m_generation != seen); });
        if (m_stopping)
            return;
        seen = m_generation;
        Batch& batch = *m_batch;
        ++batch.helpersInside;
        lock.unlock();
        while (batch.runNextChunk()) {
        }
        lock.lock();
        if (--batch.helpersInside == 0)
            batch.helpersLeft.notify_all();
    }
}

namespace {

// Small chunks keep the first rows quick to arrive; large ones keep the claiming cheap.
size_t ChunkSize(size_t count, int threads)
{
    const size_t perThread = count / (8 * static_cast<size_t>(threads + 1));
    return std::clamp<size_t>(perThread, 1, 256);
}

} // namespace

void FilePool::parallelFor(size_t count, const std::function<void(size_t)>& work)
{
    inOrder(count, work, [](size_t) {});
}

void FilePool::inOrder(size_t count, const std::function<void(size_t)>& work,
                       const std::function<void(size_t)>& use)
{
    bool busy;
    {
        std::lock_guard lock(m_mutex);
        busy = m_batch != nullptr;
    }
    // Without helpers, or when a use() of another batch has come back in here (a modal
    // box runs the event loop), the calls run here one after the other.
    if (m_threads.empty() || busy || count < 2) {
        for (size_t i = 0; i < count; ++i) {
            work(i);
            use(i);
        }
        return;
    }
    Batch batch(count, ChunkSize(count, threads()), work);
    {
        std::lock_guard lock(m_mutex);
        m_batch = &batch;
        ++m_generation;
    }
    m_wake.notify_all();
    // However the uses end (a use may throw), the batch is dropped and every helper has left
    // it before it goes out of scope.
    struct Dropping {
        FilePool& pool;
        Batch& batch;
        ~Dropping()
        {
            batch.dropped.store(true, std::memory_order_relaxed);
            std::unique_lock lock(pool.m_mutex);
            pool.m_batch = nullptr;
            batch.helpersLeft.wait(lock, [this] { return batch.helpersInside == 0; });
        }
    } dropping{*this, batch};
    for (size_t i = 0; i < count; ++i) {
        batch.awaitChunk(i / batch.chunk);
        use(i);
    }
}

FilePool& PoolFor(bool networkFiles)
{
    // A local disk answers from its cache at the speed of a core; a share answers after
    // a round trip, during which a thread only waits. A Start there costs about eight
    // round trips per file (a name lookup before each of the plan's stat and access test,
    // the write and the refresh's stat), so 64 calls in flight keep 10,000 files at 1 ms
    // per round trip near 1.3 s of waiting.
    static const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    if (networkFiles) {
        static FilePool network(std::max(64, 8 * cores));
        return network;
    }
    static FilePool local(std::min(cores, 8));
    return local;
}

namespace {

std::atomic<int> g_sequentialScopes{0};

} // namespace

SequentialFileWork::SequentialFileWork()
{
    ++g_sequentialScopes;
}

SequentialFileWork::~SequentialFileWork()
{
    --g_sequentialScopes;
}

bool WorthThePool(size_t count, const std::string& firstName, bool* networkFiles)
{
    *networkFiles = false;
    if (count < 2 || g_sequentialScopes.load() > 0)
        return false;
    *networkFiles = OnNetworkFileSystem(firstName);
    // Below this many files on a local disk, waking the helpers costs more than it saves.
    constexpr size_t kLocalMinimum = 256;
    return *networkFiles || count >= kLocalMinimum;
}

} // namespace kairon::filetimes
