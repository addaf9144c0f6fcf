/*
 * Re-runs a fetch when a commit changes a table it read, and queues each result or error to the
 * application object's thread. An authorizer gathers table names while the fetch prepares its
 * statements; databaseChanged compares that region with the changed tables. Fetches run with the
 * pool's writer held, which keeps them in commit order and guards the region. Cancelling can
 * happen at any point, so queued deliveries check the flag again when they run.
 */
#include "storage/sql/Observation.h"

#include <algorithm>

#include <sqlite3.h>

namespace velmora {

namespace detail {

namespace {

// Collects the tables a statement reads while it is prepared.
int recordReadTable(void* tables, int action, const char* table, const char* /*column*/, const char* /*database*/,
                    const char* /*trigger*/)
{
    // The key is lower-cased like the names the pool reports, so a read of "Notes" matches a
    // change to "notes".
    if (action == SQLITE_READ && table) {
        static_cast<std::set<std::string>*>(tables)->insert(PoolObserver::tableKey(table));
    }
    return SQLITE_OK;
}

class AuthorizerScope
{
public:
    AuthorizerScope(Connection& connection, std::set<std::string>& tables)
        : m_connection(connection)
    {
        sqlite3_set_authorizer(connection.handle(), &recordReadTable, &tables);
    }
    // Must run before the reader goes back to the pool, or a later prepare would insert into a set
    // that no longer exists.
    ~AuthorizerScope() { sqlite3_set_authorizer(m_connection.handle(), nullptr, nullptr); }
    AuthorizerScope(const AuthorizerScope&) = delete;
    AuthorizerScope& operator=(const AuthorizerScope&) = delete;

private:
    Connection& m_connection;
};

} // namespace

ObservationCore::ObservationCore(Pool& pool, QObject* context, std::function<void(const DatabaseError&)> onError)
    : m_pool(pool)
    , m_context(context)
    , m_hasContext(context != nullptr)
    , m_onError(std::move(onError))
{
}

void ObservationCore::start()
{
    // Registration and the first fetch happen with the writer held, so no commit can slip in between.
    m_pool.addObserver(shared_from_this(), [this] { refresh(); });
    m_registered = true;
}

void ObservationCore::cancel()
{
    if (m_cancelled.exchange(true)) {
        return;
    }
    if (m_registered) {
        m_pool.removeObserver(this);
    }
}

void ObservationCore::databaseChanged(const std::set<std::string>& tables)
{
    // The pool calls a copy of its observer list, so a call can still arrive after cancel() has
    // unregistered this one.
    if (isCancelled()) {
        return;
    }
    if (m_region) {
        const bool touched = std::any_of(tables.begin(), tables.end(),
                                         [this](const std::string& table) { return m_region->count(table) > 0; });
        if (!touched) {
            return;
        }
    }
    refresh();
}

void ObservationCore::refresh()
{
    try {
        std::set<std::string> tables;
        m_pool.read([&](Connection& reader) {
            const AuthorizerScope scope(reader, tables);
            fetchAndPost(reader);
        });
        // Replaced only when the read succeeds; a failed fetch keeps the previous region, or none,
        // and then any change retries.
        m_region = std::move(tables);
    } catch (const DatabaseError& error) {
        postError(error);
    } catch (const std::exception& error) {
        postError(DatabaseError(SQLITE_ERROR, QString::fromUtf8(error.what())));
    }
}

void ObservationCore::post(std::function<void()> delivery)
{
    // Posted to the application object, which outlives every context; the context is checked on the main
    // thread, where it lives, so a context destroyed meanwhile is never touched.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [self = shared_from_this(), delivery = std::move(delivery)] {
            // A null QPointer cannot tell "no context given" from "context destroyed";
            // m_hasContext does.
            if (!self->isCancelled() && (!self->m_hasContext || self->m_context)) {
                delivery();
            }
        },
        Qt::QueuedConnection);
}

void ObservationCore::postError(const DatabaseError& error)
{
    if (!m_onError) {
        return;
    }
    // The shared pointer captured by post() keeps this bare `this` alive.
    post([this, error] { m_onError(error); });
}

} // namespace detail

ObservationHandle& ObservationHandle::operator=(ObservationHandle&& other) noexcept
{
    // Without this check, self-assignment would cancel the observation being kept.
    if (this != &other) {
        cancel();
        m_core = std::move(other.m_core);
    }
    return *this;
}

void ObservationHandle::cancel()
{
    if (m_core) {
        m_core->cancel();
        m_core.reset();
    }
}

} // namespace velmora
