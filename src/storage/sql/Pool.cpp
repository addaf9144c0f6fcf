#include "storage/sql/Pool.h"

#include "storage/sql/DatabaseError.h"

#include <algorithm>
#include <array>

#include <sqlite3.h>

namespace velmora {

namespace {

void rollbackQuietly(Connection& connection) noexcept
{
    if (!connection.inTransaction()) {
        return;
    }
    try {
        connection.execute(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError&) {
        // The original error is the one worth reporting.
    }
}

} // namespace

std::string PoolObserver::tableKey(const char* table)
{
    std::string result(table ? table : "");
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return result;
}

Pool::Pool(const QString& path, Options options)
    : m_path(path)
    , m_options(options)
    , m_writer(openConnection(false))
{
    m_options.readerCount = std::max(1, m_options.readerCount);
    sqlite3_update_hook(m_writer.handle(), &Pool::onUpdate, this);
    sqlite3_rollback_hook(m_writer.handle(), &Pool::onRollback, this);
    // Replaces SQLite's automatic checkpoint, which runs inside the commit that crosses the threshold.
    sqlite3_wal_hook(m_writer.handle(), &Pool::onWalCommit, this);
    // The busy time-out, but one that a quit can cut short while a write waits (see endWaitsBy).
    sqlite3_busy_handler(m_writer.handle(), &Pool::onWriterBusy, this);
}

Pool::~Pool()
{
    stopCheckpointer();

    // A worker may still be finishing an operation it started (a run's record being saved, an observation
    // re-reading after a commit): let it hand its connection back before the connections close.
    const std::lock_guard writer(m_writerMutex);
    {
        std::unique_lock lock(m_readerMutex);
        m_readerFreed.wait(lock, [this] { return static_cast<int>(m_idleReaders.size()) == m_openReaders; });
    }
    sqlite3_update_hook(m_writer.handle(), nullptr, nullptr);
    sqlite3_rollback_hook(m_writer.handle(), nullptr, nullptr);
}

Connection Pool::openConnection(bool reader) const
{
    Connection connection = Connection::open(
        m_path, reader ? Connection::Mode::ReadWrite : Connection::Mode::ReadWriteCreate, m_options.busyTimeoutMs);
    // journal_mode answers with a row; it is also the first statement to read the file, so a file that is
    // no database fails here.
    QString mode;
    {
        Statement journal = connection.prepare(QStringLiteral("PRAGMA journal_mode=WAL"));
        mode = journal.step() ? journal.textAt(0) : QString();
    }
    if (mode.compare(u"wal", Qt::CaseInsensitive) != 0) {
        throw DatabaseError(SQLITE_ERROR, QStringLiteral("Cannot use write-ahead logging (journal mode is \"%1\")").arg(mode));
    }
    connection.execute(QStringLiteral("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON"));
    if (reader) {
        connection.execute(QStringLiteral("PRAGMA query_only=1"));
    }
    return connection;
}

Connection Pool::acquireReader()
{
    std::unique_lock lock(m_readerMutex);
    m_readerFreed.wait(lock, [this] { return !m_idleReaders.empty() || m_openReaders < m_options.readerCount; });
    if (!m_idleReaders.empty()) {
        Connection connection = std::move(m_idleReaders.back());
        m_idleReaders.pop_back();
        return connection;
    }
    ++m_openReaders;
    lock.unlock();
    try {
        return openConnection(true);
    } catch (...) {
        lock.lock();
        --m_openReaders;
        m_readerFreed.notify_one();
        throw;
    }
}

void Pool::releaseReader(Connection connection)
{
    {
        const std::lock_guard lock(m_readerMutex);
        m_idleReaders.push_back(std::move(connection));
    }
    m_readerFreed.notify_one();
}

void Pool::releaseMemory()
{
    {
        const std::lock_guard lock(m_readerMutex);
        for (const Connection& reader : m_idleReaders) {
            sqlite3_db_release_memory(reader.handle());
        }
    }
    // Never waits: a write under way keeps the writer's cache.
    if (m_writerOwner.load() != std::this_thread::get_id() && m_writerMutex.try_lock()) {
        const std::lock_guard lock(m_writerMutex, std::adopt_lock);
        sqlite3_db_release_memory(m_writer.handle());
    }
}

struct Pool::ReaderLease
{
    Pool& pool;
    Connection connection;
    ~ReaderLease() { pool.releaseReader(std::move(connection)); }
};

void Pool::runRead(const std::function<void(Connection&)>& body)
{
    ReaderLease lease{*this, acquireReader()};
    Connection& connection = lease.connection;
    connection.executeCached(QByteArrayLiteral("BEGIN"));
    try {
        body(connection);
        connection.executeCached(QByteArrayLiteral("COMMIT"));
    } catch (...) {
        rollbackQuietly(connection);
        throw;
    }
}

void Pool::endWaitsBy(std::chrono::steady_clock::time_point deadline)
{
    m_waitDeadline.store(deadline.time_since_epoch().count());
}

int Pool::onWriterBusy(void* self, int attempts)
{
    using namespace std::chrono;
    // SQLite's own busy time-out sleeps in these steps.
    static constexpr std::array<int, 12> pauseSteps{1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto* pool = static_cast<Pool*>(self);
    const steady_clock::time_point now = steady_clock::now();
    if (attempts == 0) {
        pool->m_writerBusySince = now;
    }
    const steady_clock::time_point deadline{steady_clock::duration(pool->m_waitDeadline.load())};
    const steady_clock::time_point giveUp =
        std::min(pool->m_writerBusySince + milliseconds(pool->m_options.busyTimeoutMs), deadline);
    if (now >= giveUp) {
        return 0;
    }
    const milliseconds step(pauseSteps[static_cast<size_t>(std::min<int>(attempts, pauseSteps.size() - 1))]);
    std::this_thread::sleep_for(std::min<steady_clock::duration>(step, giveUp - now));
    return 1;
}

Pool::WriterGuard::WriterGuard(Pool& pool)
    : m_pool(pool)
{
    // A write inside a write on one thread would wait for itself forever.
    if (pool.m_writerOwner.load() == std::this_thread::get_id()) {
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("The writer is already in use by this thread"));
    }
    pool.m_writerMutex.lock();
    pool.m_writerOwner.store(std::this_thread::get_id());
}

Pool::WriterGuard::~WriterGuard()
{
    m_pool.m_writerOwner.store(std::thread::id());
    m_pool.m_writerMutex.unlock();
}

Pool::WriterGuard Pool::lockWriter()
{
    return WriterGuard(*this);
}

void Pool::runWrite(const std::function<void(Connection&)>& body)
{
    const WriterGuard guard = lockWriter();

    // IMMEDIATE takes the write lock up front, so waiting for another writer goes through the busy
    // time-out instead of failing at once when a deferred transaction upgrades.
    m_writer.executeCached(QByteArrayLiteral("BEGIN IMMEDIATE"));
    try {
        body(m_writer);
        m_writer.executeCached(QByteArrayLiteral("COMMIT"));
    } catch (...) {
        rollbackQuietly(m_writer);
        m_changedTables.clear();
        throw;
    }
    dispatchChanges();
}

void Pool::runWithWriter(const std::function<void(Connection&)>& body)
{
    const WriterGuard guard = lockWriter();
    try {
        body(m_writer);
    } catch (...) {
        rollbackQuietly(m_writer);
        if (!m_writer.inTransaction()) {
            dispatchChanges(); // statements that committed before the failure
        }
        throw;
    }
    if (!m_writer.inTransaction()) {
        dispatchChanges();
    }
}

void Pool::dispatchChanges()
{
    if (m_changedTables.empty()) {
        return;
    }
    std::set<std::string> changed;
    changed.swap(m_changedTables);
    std::vector<std::shared_ptr<PoolObserver>> observers;
    {
        const std::lock_guard lock(m_observerMutex);
        observers = m_observers;
    }
    for (const auto& observer : observers) {
        observer->databaseChanged(changed);
    }
}

void Pool::addObserver(const std::shared_ptr<PoolObserver>& observer, const std::function<void()>& whileLocked)
{
    const WriterGuard guard = lockWriter();
    {
        const std::lock_guard observerLock(m_observerMutex);
        m_observers.push_back(observer);
    }
    whileLocked();
}

void Pool::removeObserver(const PoolObserver* observer)
{
    const std::lock_guard lock(m_observerMutex);
    std::erase_if(m_observers, [observer](const auto& candidate) { return candidate.get() == observer; });
}

void Pool::onUpdate(void* self, int /*operation*/, const char* /*database*/, const char* table, long long /*rowId*/)
{
    static_cast<Pool*>(self)->m_changedTables.insert(PoolObserver::tableKey(table));
}

int Pool::onWalCommit(void* self, sqlite3* /*db*/, const char* /*database*/, int frames)
{
    auto* pool = static_cast<Pool*>(self);
    if (frames < pool->m_options.checkpointFrames) {
        return SQLITE_OK;
    }
    {
        const std::lock_guard lock(pool->m_checkpointMutex);
        pool->m_lastCommit = std::chrono::steady_clock::now();
        pool->m_checkpointWanted = true;
        if (!pool->m_checkpointer.joinable() && !pool->m_stopping) {
            pool->m_checkpointer = std::thread([pool] { pool->checkpointLoop(); });
        }
    }
    pool->m_checkpointWake.notify_one();
    return SQLITE_OK;
}

void Pool::checkpointLoop()
{
    std::optional<Connection> connection;
    std::unique_lock lock(m_checkpointMutex);
    while (true) {
        m_checkpointWake.wait(lock, [this] { return m_checkpointWanted || m_stopping; });
        if (m_stopping) {
            return;
        }
        // Waits for a pause in the writes, so the copying competes with none of them.
        const auto latest = std::chrono::steady_clock::now() + m_options.checkpointLatest;
        while (!m_stopping) {
            const auto quietAt = std::min(m_lastCommit + m_options.checkpointQuiet, latest);
            if (std::chrono::steady_clock::now() >= quietAt) {
                break;
            }
            m_checkpointWake.wait_until(lock, quietAt);
        }
        if (m_stopping) {
            return;
        }
        m_checkpointWanted = false;
        lock.unlock();
        try {
            if (!connection) {
                connection.emplace(openConnection(false));
            }
            int logFrames = 0;
            int copiedFrames = 0;
            // Passive: it takes no lock a reader or the writer waits for; what a reader still needs stays.
            const int rc = sqlite3_wal_checkpoint_v2(connection->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                     &logFrames, &copiedFrames);
            if (rc == SQLITE_OK && logFrames >= 0 && copiedFrames == logFrames) {
                ++m_checkpointsDone;
            }
        } catch (const DatabaseError&) {
            // The next commit past the threshold asks again; until then the log only grows.
        }
        lock.lock();
    }
}

void Pool::stopCheckpointer()
{
    {
        const std::lock_guard lock(m_checkpointMutex);
        m_stopping = true;
    }
    m_checkpointWake.notify_one();
    if (m_checkpointer.joinable()) {
        m_checkpointer.join();
    }
}

void Pool::onRollback(void* self)
{
    static_cast<Pool*>(self)->m_changedTables.clear();
}

} // namespace velmora
