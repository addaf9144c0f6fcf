#pragma once

#include "storage/sql/Connection.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

struct sqlite3;

namespace velmora {

/** Reacts to committed writes of a pool; see Observation. */
class PoolObserver
{
public:
    virtual ~PoolObserver() = default;
    /**
     * Called after a commit that changed `tables` (lower-case names), on the committing thread with the
     * writer held, so calls come one at a time and in commit order. Must not throw.
     */
    virtual void databaseChanged(const std::set<std::string>& tables) = 0;

    /** A table's name as it appears in `tables`: SQLite names match without regard to ASCII case. */
    static std::string tableKey(const char* table);
};

/**
 * The connections on one database file: one writer behind a mutex and a few query-only readers. `read` and
 * `write` run a function in a transaction on the calling thread, from any thread: a read in BEGIN…COMMIT
 * on a reader (one consistent snapshot, in parallel with other reads and with a write), a write in
 * BEGIN IMMEDIATE…COMMIT on the writer, rolled back when the function throws. Every connection uses WAL,
 * synchronous NORMAL, foreign keys and the busy time-out. After each committed write the pool tells its
 * observers which tables changed (cascaded deletes included).
 *
 * Commits never copy the write-ahead log back into the file themselves: once the log holds
 * `checkpointFrames` pages, a thread of the pool does a passive checkpoint on a connection of its own after
 * writes have paused for `checkpointQuiet` (or after `checkpointLatest` when they never do), so no write
 * waits for one.
 */
class Pool
{
public:
    struct Options
    {
        int readerCount = 4;
        int busyTimeoutMs = 5000;
        int checkpointFrames = 1000;
        std::chrono::milliseconds checkpointQuiet{250};
        std::chrono::milliseconds checkpointLatest{5000};
    };

    /** Opens (and creates) the file; throws DatabaseError when it cannot be opened as a database. */
    explicit Pool(const QString& path, Options options);
    explicit Pool(const QString& path)
        : Pool(path, Options{})
    {
    }
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    const QString& path() const { return m_path; }

    template <typename F>
    auto read(F&& fn) -> std::invoke_result_t<F&, Connection&>
    {
        return runCapturing(fn, [this](const std::function<void(Connection&)>& body) { runRead(body); });
    }

    template <typename F>
    auto write(F&& fn) -> std::invoke_result_t<F&, Connection&>
    {
        return runCapturing(fn, [this](const std::function<void(Connection&)>& body) { runWrite(body); });
    }

    /**
     * The writer with no transaction opened for you, under the writer lock (migrations need statements
     * outside a transaction). An open transaction left behind by a throwing function is rolled back.
     */
    template <typename F>
    auto withWriter(F&& fn) -> std::invoke_result_t<F&, Connection&>
    {
        return runCapturing(fn, [this](const std::function<void(Connection&)>& body) { runWithWriter(body); });
    }

    /**
     * Adds an observer and runs `whileLocked` with the writer held, so no write can commit between the
     * observer's first fetch and its registration.
     */
    void addObserver(const std::shared_ptr<PoolObserver>& observer, const std::function<void()>& whileLocked);
    void removeObserver(const PoolObserver* observer);

    /**
     * Empties the page caches of the connections nobody is using now (idle readers, the writer when free);
     * a busy one keeps its cache. For when the process goes idle after large reads.
     */
    void releaseMemory();

    /**
     * From now on no write waits for another process's lock past `deadline`: it fails as busy instead, a
     * write already waiting included. For a quit, which must end in bounded time whoever holds the file.
     */
    void endWaitsBy(std::chrono::steady_clock::time_point deadline);
    int busyTimeoutMs() const { return m_options.busyTimeoutMs; }

    /** Checkpoints the pool's thread has completed (all of the log copied back), for tests and benchmarks. */
    quint64 checkpointsDone() const { return m_checkpointsDone.load(); }

private:
    struct ReaderLease;

    template <typename F, typename Runner>
    static auto runCapturing(F& fn, Runner&& runner) -> std::invoke_result_t<F&, Connection&>
    {
        using Result = std::invoke_result_t<F&, Connection&>;
        if constexpr (std::is_void_v<Result>) {
            runner([&fn](Connection& connection) { fn(connection); });
        } else {
            std::optional<Result> result;
            runner([&fn, &result](Connection& connection) { result.emplace(fn(connection)); });
            return std::move(*result);
        }
    }

    void runRead(const std::function<void(Connection&)>& body);
    void runWrite(const std::function<void(Connection&)>& body);
    void runWithWriter(const std::function<void(Connection&)>& body);

    class WriterGuard
    {
    public:
        explicit WriterGuard(Pool& pool);
        ~WriterGuard();
        WriterGuard(const WriterGuard&) = delete;
        WriterGuard& operator=(const WriterGuard&) = delete;

    private:
        Pool& m_pool;
    };

    WriterGuard lockWriter();
    Connection acquireReader();
    void releaseReader(Connection connection);
    Connection openConnection(bool reader) const;
    void dispatchChanges();

    static void onUpdate(void* self, int operation, const char* database, const char* table, long long rowId);
    static void onRollback(void* self);
    static int onWalCommit(void* self, sqlite3* db, const char* database, int frames);
    static int onWriterBusy(void* self, int attempts);
    void checkpointLoop();
    void stopCheckpointer();

    QString m_path;
    Options m_options;

    std::mutex m_writerMutex;
    std::atomic<std::thread::id> m_writerOwner{};
    Connection m_writer;
    std::set<std::string> m_changedTables; // guarded by m_writerMutex
    std::chrono::steady_clock::time_point m_writerBusySince{}; // guarded by m_writerMutex
    std::atomic<std::chrono::steady_clock::rep> m_waitDeadline{
        std::chrono::steady_clock::time_point::max().time_since_epoch().count()};

    std::mutex m_readerMutex;
    std::condition_variable m_readerFreed;
    std::vector<Connection> m_idleReaders;
    int m_openReaders = 0;

    std::mutex m_observerMutex;
    std::vector<std::shared_ptr<PoolObserver>> m_observers;

    std::mutex m_checkpointMutex;
    std::condition_variable m_checkpointWake;
    std::thread m_checkpointer;
    std::chrono::steady_clock::time_point m_lastCommit{};
    bool m_checkpointWanted = false;
    bool m_stopping = false;
    std::atomic<quint64> m_checkpointsDone{0};
};

} // namespace velmora
