/*
 * Runs Pool against real SQLite files in a temporary folder and checks what callers build on:
 * connection settings, all-or-nothing writes, reads beside an open write, bounded waits for a
 * lock, closing, cache release and checkpoints. Tests hand lambdas to read() and write(), which
 * lend them a Connection for the length of the call. Where operations must overlap, promises
 * signal that one is inside its lambda before the next step starts, so the order doesn't hang on
 * thread timing. Failures are told apart by SQLite's result codes.
 */
#include "storage/sql/DatabaseError.h"
#include "storage/sql/Pool.h"

#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace velmora;

namespace {

// GoogleTest builds a new fixture for each test, so each has its own folder and starts with no
// database file. The folder is a member and therefore outlives the pools that are local to a test
// body.
class PoolTest : public ::testing::Test
{
protected:
    QString dbPath() const { return m_dir.filePath(QStringLiteral("pool.db")); }

    // Needs a table named t. It takes a reader from the pool, so it sees committed rows only, and
    // it blocks if no reader can be had. COUNT(*) gives one row that is never NULL, which is why
    // the value is dereferenced unchecked.
    static qint64 count(Pool& pool)
    {
        return pool.read([](Connection& c) {
            Statement s = c.prepare(QStringLiteral("SELECT COUNT(*) AS n FROM t"));
            s.step();
            return *s.int64(QStringLiteral("n"));
        });
    }

    static QString pragma(Connection& c, const QString& name)
    {
        Statement s = c.prepare(u"PRAGMA " + name);
        return s.step() ? s.textAt(0) : QString();
    }

    // Asks SQLite for the heap bytes in this connection's page cache. The result code is ignored,
    // so a failing call would read as 0.
    static int cacheBytes(const Connection& c)
    {
        int used = 0;
        int highest = 0;
        sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
        return used;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PoolTest, EveryConnectionUsesWalForeignKeysAndBusyTimeout)
{
    Pool pool(dbPath());
    pool.write([](Connection& c) {
        EXPECT_EQ(pragma(c, QStringLiteral("journal_mode")), QStringLiteral("wal"));
        // 1 is NORMAL: in WAL mode a power loss may drop the latest commits but leaves the
        // database consistent.
        EXPECT_EQ(pragma(c, QStringLiteral("synchronous")), QStringLiteral("1"));
        EXPECT_EQ(pragma(c, QStringLiteral("foreign_keys")), QStringLiteral("1"));
        // The writer waits through a handler of the pool's own: BusyWriterIsWaitedForUpToTheTimeout.
        EXPECT_EQ(pragma(c, QStringLiteral("query_only")), QStringLiteral("0"));
        // The reader below inserts into this table. Without it the INSERT would fail for a missing
        // table and not as a write on a read-only connection.
        c.execute(QStringLiteral("CREATE TABLE t (x)"));
    });
    pool.read([](Connection& c) {
        EXPECT_EQ(pragma(c, QStringLiteral("synchronous")), QStringLiteral("1"));
        EXPECT_EQ(pragma(c, QStringLiteral("foreign_keys")), QStringLiteral("1"));
        EXPECT_EQ(pragma(c, QStringLiteral("busy_timeout")), QStringLiteral("5000"));
        EXPECT_EQ(pragma(c, QStringLiteral("query_only")), QStringLiteral("1"));
        try {
            c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
            ADD_FAILURE() << "a reader wrote";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), SQLITE_READONLY);
        }
    });
}

TEST_F(PoolTest, WriteCommitsOrRollsBackAsAWhole)
{
    Pool pool(dbPath());
    // UNIQUE gives the next write a statement that fails after an earlier one in the same
    // transaction has succeeded.
    pool.write([](Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (x UNIQUE)")); });
    // The lambda's result comes back through write(), here the one row changed.
    EXPECT_EQ(pool.write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        return c.changes();
    }),
              1);
    EXPECT_THROW(pool.write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
        c.execute(QStringLiteral("INSERT INTO t VALUES (1)")); // fails: the 2 must go too
    }),
                 DatabaseError);
    // The rollback must not depend on the exception's type, and the caller must get the original
    // exception, not a DatabaseError in its place.
    EXPECT_THROW(pool.write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO t VALUES (3)"));
        throw std::runtime_error("not a database error");
    }),
                 std::runtime_error);
    // Only the first 1 is left: 2 went with the failed duplicate and 3 with the runtime_error.
    EXPECT_EQ(count(pool), 1);
    // The writer is usable again after a failure.
    pool.write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t VALUES (4)")); });
    EXPECT_EQ(count(pool), 2);
}

TEST_F(PoolTest, NestedWriteOnOneThreadFailsInsteadOfHanging)
{
    Pool pool(dbPath());
    try {
        // The inner write would wait for a writer that its own thread holds, which could never
        // end. The error leaves through the outer write as well, so both calls unwind.
        pool.write([&](Connection&) { pool.write([](Connection&) {}); });
        ADD_FAILURE() << "nested write succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_MISUSE);
    }
    pool.write([](Connection&) {}); // the lock was released
}

TEST_F(PoolTest, ReadsRunInParallelAndSeeTheStateBeforeAPendingWrite)
{
    Pool pool(dbPath());
    pool.write([](Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (x); INSERT INTO t VALUES (1)")); });

    // The order is: the writer inserts and stays open, the first reader enters, the main thread
    // reads, the first reader counts and leaves, and only then does the writer commit.
    std::promise<void> inserted;
    std::promise<void> readDone;
    std::thread writer([&] {
        pool.write([&](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
            inserted.set_value();
            readDone.get_future().wait();
        });
    });
    // From here on the second row is inserted but not committed, so every read before readDone
    // must count 1.
    inserted.get_future().wait();
    // Two reads hold a reader each at the same time while the write is still open.
    std::promise<void> firstInside;
    std::promise<void> secondDone;
    std::thread firstReader([&] {
        pool.read([&](Connection& c) {
            firstInside.set_value();
            secondDone.get_future().wait();
            // Runs after the main thread's read has ended, so this count also falls within the
            // open write.
            Statement s = c.prepare(QStringLiteral("SELECT COUNT(*) FROM t"));
            s.step();
            EXPECT_EQ(s.int64At(0), 1);
        });
    });
    firstInside.get_future().wait();
    // With a single reader this would deadlock: the first reader leaves only after secondDone,
    // which is set on the next line.
    EXPECT_EQ(count(pool), 1);
    secondDone.set_value();
    // The reader must be finished before readDone lets the writer commit; otherwise its snapshot
    // could start after the commit and count 2.
    firstReader.join();
    readDone.set_value();
    writer.join();
    EXPECT_EQ(count(pool), 2);
}

TEST_F(PoolTest, BusyWriterIsWaitedForUpToTheTimeout)
{
    Pool pool(dbPath());
    pool.write([](Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (x)")); });

    // Another connection (as another process would) holds the write lock for a while.
    const auto holdLock = [this](int ms, std::promise<void>& locked) {
        Connection other = Connection::open(dbPath(), Connection::Mode::ReadWrite, 0);
        // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
        // write.
        other.execute(QStringLiteral("BEGIN IMMEDIATE"));
        // Signalled only once the lock is held, so the pool's write can't get in first.
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        other.execute(QStringLiteral("COMMIT"));
    };
    const auto insert = [](Connection& c) { c.execute(QStringLiteral("INSERT INTO t VALUES (1)")); };

    {
        std::promise<void> locked;
        // A 3 s lock ends within the pool's wait, so the write must go through in the end.
        std::thread holder(holdLock, 3000, std::ref(locked));
        locked.get_future().wait();
        QElapsedTimer timer;
        timer.start();
        EXPECT_NO_THROW(pool.write(insert));
        // The timer starts a little after the lock was taken, so slightly less than 3000 ms may
        // pass; 2500 leaves room for that and still proves a real wait.
        EXPECT_GE(timer.elapsed(), 2500);
        holder.join();
    }
    {
        std::promise<void> locked;
        // A 6 s lock outlasts the wait. The write has to give up with SQLITE_BUSY while the lock
        // is still held, but not before 4.5 s.
        std::thread holder(holdLock, 6000, std::ref(locked));
        locked.get_future().wait();
        QElapsedTimer timer;
        timer.start();
        try {
            pool.write(insert);
            ADD_FAILURE() << "write succeeded against a 6 s lock";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), SQLITE_BUSY);
            EXPECT_GE(timer.elapsed(), 4500);
        }
        holder.join();
    }
    // The row is from the first round; the write that timed out left nothing.
    EXPECT_EQ(count(pool), 1);
}

TEST_F(PoolTest, EndingWaitsCutsAWaitingWriteShortAndLaterOnesWaitNoMore)
{
    // Only the deadline can end a wait this long before the test's own time-out.
    Pool pool(dbPath(), Pool::Options{.busyTimeoutMs = 600000});
    pool.write([](Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (x)")); });
    // Turns the outcome into a result code, so a future can carry it from another thread and the
    // test can compare it.
    const auto insertResult = [&pool] {
        try {
            pool.write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t VALUES (1)")); });
            return SQLITE_OK;
        } catch (const DatabaseError& error) {
            return error.resultCode();
        }
    };
    // This open transaction keeps the write lock through both the waiting and the later write.
    Connection other = Connection::open(dbPath(), Connection::Mode::ReadWrite, 0);
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));

    std::future<int> waiting = std::async(std::launch::async, insertResult);
    // Not needed for the outcome, only to let the write be waiting already when the deadline comes.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // A deadline of now has already passed, so the waiting write must end at once and not after
    // its 600 s.
    pool.endWaitsBy(std::chrono::steady_clock::now());
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the wait went on";
    EXPECT_EQ(waiting.get(), SQLITE_BUSY);

    // The deadline stays in force: a write that starts after it and meets the lock fails without a
    // new 600 s wait. The 60 s limit is far enough below that to tell the two apart.
    std::future<int> later = std::async(std::launch::async, insertResult);
    ASSERT_EQ(later.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a later write waited";
    EXPECT_EQ(later.get(), SQLITE_BUSY);

    // A free file is written as before.
    other.execute(QStringLiteral("COMMIT"));
    // The deadline ends waiting, not writing: with the lock gone there is nothing to wait for.
    EXPECT_EQ(insertResult(), SQLITE_OK);
    EXPECT_EQ(count(pool), 1);
}

TEST_F(PoolTest, DestructionWaitsForOperationsStillRunningOnOtherThreads)
{
    // Held by pointer so that the test can destroy the pool while both threads are still inside
    // it.
    auto pool = std::make_unique<Pool>(dbPath());
    pool->write([](Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (x INTEGER)")); });
    std::promise<void> readStarted;
    std::promise<void> writeStarted;
    std::atomic<bool> readFinished{false};
    std::atomic<bool> writeFinished{false};
    std::thread reader([&] {
        pool->read([&](Connection& c) {
            readStarted.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c.execute(QStringLiteral("SELECT COUNT(*) FROM t"));
        });
        readFinished = true;
    });
    std::thread writer([&] {
        pool->write([&](Connection& c) {
            writeStarted.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        });
        writeFinished = true;
    });
    // Both operations must be inside the pool before it is destroyed; a call that started later
    // would use a dead object. Their sleeps keep them there, and each uses its connection only
    // afterwards.
    readStarted.get_future().wait();
    writeStarted.get_future().wait();
    pool.reset(); // must not close connections under the two operations
    EXPECT_TRUE(writeFinished.load());
    reader.join();
    writer.join();
    EXPECT_TRUE(readFinished.load());
    // A new pool shows that the insert was committed before the old one closed its connections.
    Pool reopened(dbPath());
    EXPECT_EQ(count(reopened), 1);
}

TEST_F(PoolTest, ReleasingMemoryEmptiesTheCachesOfIdleConnectionsOnly)
{
    Pool pool(dbPath());
    // About 1.5 MiB of rows, so a full scan fills a good part of a connection's page cache.
    const auto scan = [](Connection& c) {
        Statement s = c.prepare(QStringLiteral("SELECT SUM(LENGTH(x)) FROM t"));
        // An aggregate gives a single row, so this one step reads the whole table.
        s.step();
    };
    const int written = pool.write([](Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE t (x BLOB)"));
        // The recursion yields 1 to 3000, so 3000 rows of 500 bytes make 1,500,000 bytes of blobs.
        c.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                 "INSERT INTO t SELECT randomblob(500) FROM n"));
        return cacheBytes(c);
    });
    // The checks further down compare with this figure, so a cache that never filled must stop the
    // test here.
    ASSERT_GT(written, 1000 * 1024);

    // One reader stays in use on another thread while a second one scans and goes back idle.
    std::promise<void> busyScanned;
    std::promise<void> releaseDone;
    std::future<int> busyAfter = std::async(std::launch::async, [&] {
        return pool.read([&](Connection& c) {
            scan(c);
            busyScanned.set_value();
            releaseDone.get_future().wait();
            return cacheBytes(c);
        });
    });
    busyScanned.get_future().wait();
    // The first reader is still taken, so this read gets another connection, which goes back idle
    // with a full cache.
    const int scanned = pool.read([&](Connection& c) {
        scan(c);
        return cacheBytes(c);
    });
    EXPECT_GT(scanned, 1000 * 1024);

    // The busy reader keeps its cache; the idle one (the only one a read can take now) and the writer lose
    // theirs.
    pool.releaseMemory();
    const int idleAfter = pool.read([](Connection& c) { return cacheBytes(c); });
    // Let go only after the idle reader was measured; earlier, that read might have been given the
    // busy connection.
    releaseDone.set_value();
    EXPECT_GT(busyAfter.get(), 1000 * 1024);
    // The limit is a share, not zero, as even a small read may load a few pages. With just over
    // 1,024,000 bytes scanned it is about 128,000.
    EXPECT_LT(idleAfter, scanned / 8);
    EXPECT_LT(pool.write([](Connection& c) { return cacheBytes(c); }), written / 8);

    // Only caches went: the rows are all there.
    EXPECT_EQ(count(pool), 3000);
}

TEST_F(PoolTest, FilesThatAreNoDatabaseFailToOpen)
{
    struct Case
    {
        const char* name;
        int code;
    };
    const Case cases[] = {{"corrupt", SQLITE_NOTADB}, {"folder", SQLITE_CANTOPEN}, {"under-file", SQLITE_CANTOPEN}};
    // These bytes lack the SQLite file header, hence SQLITE_NOTADB.
    test::writeFile(m_dir.filePath(QStringLiteral("corrupt")), QByteArray(8192, 'x'));
    QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
    test::writeFile(m_dir.filePath(QStringLiteral("plain")), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "plain" is a regular file, so nothing can be opened or created beneath it.
        const QString path = QString::fromUtf8(c.name) == u"under-file" ? m_dir.filePath(QStringLiteral("plain/db"))
                                                                        : m_dir.filePath(QString::fromUtf8(c.name));
        try {
            // The constructor itself must fail. SQLite's open call accepts a corrupt file, and the
            // damage shows only when something reads it.
            Pool pool(path);
            ADD_FAILURE() << "opened";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), c.code) << error.message().toStdString();
        }
    }
    // The corrupt file is left as it was.
    EXPECT_EQ(test::readFile(m_dir.filePath(QStringLiteral("corrupt"))), QByteArray(8192, 'x'));
}

TEST_F(PoolTest, CheckpointsHappenOffTheCommitOnceTheLogIsLong)
{
    Pool::Options options;
    // A low limit and no quiet time make a checkpoint due after very few of these 16 KiB rows.
    options.checkpointFrames = 8;
    options.checkpointQuiet = std::chrono::milliseconds(0);
    Pool pool(dbPath(), options);
    pool.write([](Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (x BLOB)")); });
    const qint64 fileBefore = QFileInfo(dbPath()).size();
    EXPECT_EQ(pool.checkpointsDone(), 0U);
    for (int i = 0; i < 4; ++i) {
        pool.write([](Connection& c) {
            Statement insert = c.prepare(QStringLiteral("INSERT INTO t VALUES (zeroblob(16384))"));
            insert.step();
        });
    }
    // The checkpoint runs apart from the commits, so the test polls for it, for up to 20 s.
    ASSERT_TRUE(test::waitUntil([&] { return pool.checkpointsDone() >= 1; }, 20000));
    // The rows reached the database file itself, not only the log.
    EXPECT_GT(QFileInfo(dbPath()).size(), fileBefore + 4 * 16384);
    EXPECT_EQ(count(pool), 4);
}

TEST_F(PoolTest, CommitsNeverCopyTheLogBackAndClosingKeepsEverything)
{
    Pool::Options options;
    options.checkpointFrames = 8;
    options.checkpointQuiet = std::chrono::hours(1); // writes never pause long enough here
    options.checkpointLatest = std::chrono::hours(1);
    {
        Pool pool(dbPath(), options);
        pool.write([](Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (x BLOB)")); });
        const qint64 fileBefore = QFileInfo(dbPath()).size();
        for (int i = 0; i < 20; ++i) {
            pool.write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t VALUES (zeroblob(16384))")); });
        }
        // The 20 rows hold 327,680 bytes, yet the database file has not grown: so far they are in
        // the log alone.
        EXPECT_EQ(QFileInfo(dbPath()).size(), fileBefore);
        EXPECT_EQ(pool.checkpointsDone(), 0U);
    } // the waiting checkpointer does not hold up closing
    // The first pool is closed by now, so the rows must have outlived it although no checkpoint
    // ran while it was open.
    Pool reopened(dbPath());
    EXPECT_EQ(count(reopened), 20);
}
