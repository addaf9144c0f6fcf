/*
 * Checks observations, which fetch a value from the database and deliver it again after each
 * commit that touches the tables concerned. Deliveries go through the Qt event loop, never inside
 * the call that caused them, so the tests either wait for a number of values or drain the queue to
 * show that nothing came. The returned handle keeps the observation going: cancelling or
 * destroying it ends the deliveries, even those already queued.
 */
#include "storage/sql/Observation.h"

#include "support/SignalWait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace velmora;

namespace {

class ObservationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pool.write([](Connection& c) {
            c.execute(QStringLiteral("CREATE TABLE parent (id TEXT PRIMARY KEY);"
                                     "CREATE TABLE child (id TEXT, parentId TEXT NOT NULL REFERENCES parent(id) "
                                     "ON DELETE CASCADE);"
                                     "CREATE TABLE other (x);"
                                     "INSERT INTO parent VALUES ('p');"));
        });
    }

    // Reads only child, so writes to other must leave an observation of this fetch alone.
    static qint64 countChildren(Connection& c)
    {
        Statement s = c.prepare(QStringLiteral("SELECT COUNT(*) FROM child"));
        s.step();
        return s.int64At(0);
    }

    ObservationHandle observeChildren(QObject* context = nullptr)
    {
        // The callback refers to the fixture through this. Each test keeps the handle as a local,
        // so it ends before the fixture and m_values do.
        return observe<qint64>(m_pool, &countChildren, context, [this](qint64 n) { m_values.push_back(n); });
    }

    void insertChild(const QString& id)
    {
        m_pool.write([&](Connection& c) {
            Statement s = c.prepare(QStringLiteral("INSERT INTO child VALUES (?, 'p')"));
            s.bind(1, id).step();
        });
    }

    // Lets every delivery already queued arrive.
    static void drainEvents()
    {
        // Several passes, since handling one event may post another.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    QTemporaryDir m_dir;
    Pool m_pool{m_dir.filePath(QStringLiteral("o.db"))};
    std::vector<qint64> m_values;
};

} // namespace

TEST_F(ObservationTest, FirstResultArrivesLaterThenAfterEachWriteToItsTables)
{
    ObservationHandle handle = observeChildren();
    EXPECT_TRUE(m_values.empty()) << "delivered inside the start call";
    ASSERT_TRUE(test::waitUntil([&] { return m_values.size() == 1; }));
    EXPECT_EQ(m_values, std::vector<qint64>{0});

    insertChild(QStringLiteral("a"));
    EXPECT_EQ(m_values.size(), 1u) << "delivered inside the write call";
    ASSERT_TRUE(test::waitUntil([&] { return m_values.size() == 2; }));
    EXPECT_EQ(m_values.back(), 1);

    // Neither a write to another table nor a rolled-back write re-runs the fetch.
    m_pool.write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO other VALUES (1)")); });
    // The exception leaves the write block, which undoes the insert, so there is no commit to
    // report.
    EXPECT_THROW(m_pool.write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO child VALUES ('b', 'p')"));
        throw DatabaseError(1, QStringLiteral("abandoned"));
    }),
                 DatabaseError);
    // The absence of a delivery cannot be waited for, so the queue is emptied before the count is
    // checked.
    drainEvents();
    EXPECT_EQ(m_values.size(), 2u);

    // Deleting the parent removes the child through the cascade, which counts as a write to child.
    m_pool.write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM parent WHERE id = 'p'")); });
    ASSERT_TRUE(test::waitUntil([&] { return m_values.size() == 3; }));
    EXPECT_EQ(m_values.back(), 0);
}

TEST_F(ObservationTest, ResultsArriveInCommitOrderFromManyThreads)
{
    ObservationHandle handle = observeChildren();
    constexpr int threads = 4;
    constexpr int perThread = 10;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < perThread; ++i) {
                insertChild(QStringLiteral("%1-%2").arg(t).arg(i));
            }
        });
    }
    // No events are processed on this thread while it joins, so the deliveries are looked at only
    // after every write is done.
    for (std::thread& writer : writers) {
        writer.join();
    }
    // Commits are not merged: 4 * 10 inserts and the first result make 41 deliveries.
    ASSERT_TRUE(test::waitUntil([&] { return m_values.size() == threads * perThread + 1; }));
    for (size_t i = 0; i < m_values.size(); ++i) {
        // Each commit adds exactly one child, so delivery i must carry the value i, from 0 to 40;
        // a swapped or skipped result would show here.
        EXPECT_EQ(m_values[i], static_cast<qint64>(i)) << "at delivery " << i;
    }
}

TEST_F(ObservationTest, CancellingOrLosingTheContextStopsDeliveriesAlreadyQueued)
{
    {
        ObservationHandle handle = observeChildren();
        insertChild(QStringLiteral("a"));
    } // both deliveries are queued, then the handle goes
    drainEvents();
    EXPECT_TRUE(m_values.empty());

    auto context = std::make_unique<QObject>();
    ObservationHandle handle = observeChildren(context.get());
    context.reset();
    drainEvents();
    EXPECT_TRUE(m_values.empty());
    // Losing the context silences the callback but does not cancel the observation; that takes
    // cancel() or the end of the handle.
    EXPECT_TRUE(handle.isActive());
    handle.cancel();
    EXPECT_FALSE(handle.isActive());
}

TEST_F(ObservationTest, FetchErrorsAreDeliveredAndObservingGoesOn)
{
    bool failing = true;
    std::vector<QString> errors;
    ObservationHandle handle = observe<qint64>(
        m_pool,
        [&](Connection& c) {
            // Reads child before it throws, so even the failing fetch has touched the table whose
            // next write must run it again.
            const qint64 n = countChildren(c);
            if (failing) {
                throw DatabaseError(20, QStringLiteral("row does not decode"));
            }
            return n;
        },
        nullptr, [this](qint64 n) { m_values.push_back(n); },
        [&](const DatabaseError& error) { errors.push_back(error.message()); });
    ASSERT_TRUE(test::waitUntil([&] { return errors.size() == 1; }));
    EXPECT_EQ(errors.front(), QStringLiteral("row does not decode"));

    // Changed only after the first error has arrived, so the first fetch is certain to fail.
    failing = false;
    insertChild(QStringLiteral("a"));
    ASSERT_TRUE(test::waitUntil([&] { return m_values.size() == 1; }));
    // The first value is 1, not 0: the failed fetch delivered an error in place of a value.
    EXPECT_EQ(m_values.front(), 1);
}
