// Fills the application's three tables with hostile values of any storage class (untyped columns, as a
// damaged or foreign-written file may hold) and reads them through the production queries: every read
// ends in records or a DecodingError, and a record that decoded writes back and reads back unchanged.
#include "FuzzedSqlValue.h"
#include "storage/JobQueries.h"
#include "storage/RecordTable.h"
#include "storage/RunQueries.h"
#include "storage/ServiceQueries.h"
#include "storage/sql/Connection.h"
#include "storage/sql/DecodingError.h"

#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

Connection* connection = nullptr;

const char* const knownTexts[] = {
    "job-1", "run-1", "service-1", "", "command", "claudePrompt", "codexPrompt", "restricted", "unrestricted",
    "scheduled", "manual", "cli", "claude", "hermes", "codex", "bash", "Claude",
    "2024-03-31 01:30:00.000", "2024-03-31T01:30:00", "2024-02-30 10:00:00.000", "0000-01-01 00:00:00.000",
    "9999-12-31 23:59:59.999", "2024-01-01 24:00:00.000", "2024-1-01 10:00:00.000", "２０２４-01-01 10:00:00.000",
    "2024-01-01 10:00:00.0000", "1", "0", "3.5", "\xed\xa0\x80", "\xc3",
};

template <typename Record>
QString createTable(const RecordTable<Record>& table)
{
    QStringList columns = table.columnNames();
    for (QString& column : columns) {
        // No declared type, so no affinity: every value keeps the storage class it was written with.
        column = u'"' + column + (column == u"id" ? QStringLiteral("\" PRIMARY KEY") : QStringLiteral("\""));
    }
    return u"CREATE TABLE " + table.name() + u" (" + columns.join(u", ") + u");";
}

template <typename Record>
void insertRows(FuzzedDataProvider& input, const RecordTable<Record>& table)
{
    QStringList placeholders;
    for (qsizetype i = 0; i < table.columnNames().size(); ++i) {
        placeholders.append(QStringLiteral("?"));
    }
    Statement statement = connection->prepare(u"INSERT OR IGNORE INTO " + table.name() + u" VALUES ("
                                              + placeholders.join(u", ") + u")");
    const int rows = input.ConsumeIntegralInRange<int>(1, 3);
    for (int row = 0; row < rows; ++row) {
        for (int column = 1; column <= table.columnNames().size(); ++column) {
            fuzz::bindFuzzedValue(input, statement.handle(), column, knownTexts);
        }
        statement.step();
        statement.reset();
        statement.clearBindings();
    }
}

/** Writes the decoded record over its row and reads it back through `fetch`: the two must be equal. */
template <typename Record, typename Fetch>
void expectRoundTrip(const RecordTable<Record>& table, const Record& record, Fetch fetch)
{
    connection->execute(u"DELETE FROM " + table.name());
    table.upsert(*connection, record);
    const std::optional<Record> reread = fetch();
    if (!reread || !(*reread == record)) {
        std::abort();
    }
}

void readJobs()
{
    for (const CronJob& job : JobQueries::fetchAll(*connection)) {
        expectRoundTrip(JobQueries::table(), job, [] {
            const QList<CronJob> jobs = JobQueries::fetchAll(*connection);
            return jobs.size() == 1 ? std::optional(jobs.first()) : std::nullopt;
        });
        break;
    }
}

void readServices()
{
    for (const ManagedService& service : ServiceQueries::fetchAll(*connection)) {
        expectRoundTrip(ServiceQueries::table(), service, [] {
            const QList<ManagedService> services = ServiceQueries::fetchAll(*connection);
            return services.size() == 1 ? std::optional(services.first()) : std::nullopt;
        });
        break;
    }
}

void readRuns(FuzzedDataProvider& input)
{
    const QDateTime since = QDateTime::fromMSecsSinceEpoch(input.ConsumeIntegralInRange<qint64>(0, 4'102'444'800'000),
                                                           QTimeZone::utc());
    // Each read decodes different columns (summaries leave the outputs out): all of them face the rows.
    (void)RunQueries::fetchSince(*connection, since);
    (void)RunQueries::fetchHistorySince(*connection, since);
    (void)RunQueries::fetchLastFinishedPerJob(*connection, since);
    (void)RunQueries::fetchSummaries(*connection, QStringLiteral("job-1"), -1);
    (void)RunQueries::countBefore(*connection, since);
    if (const std::optional<ExecutionLog> run = RunQueries::fetchOne(*connection, QStringLiteral("run-1"))) {
        expectRoundTrip(RunQueries::table(), *run,
                        [id = run->id] { return RunQueries::fetchOne(*connection, id); });
    }
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    connection = new Connection(Connection::open(QStringLiteral(":memory:"), Connection::Mode::ReadWriteCreate, 0));
    connection->execute(createTable(JobQueries::table()) + createTable(RunQueries::table())
                        + createTable(ServiceQueries::table()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    connection->execute(QStringLiteral("DELETE FROM jobs; DELETE FROM execution_logs; DELETE FROM services;"));
    const int table = input.ConsumeIntegralInRange<int>(0, 2);
    try {
        switch (table) {
        case 0:
            insertRows(input, JobQueries::table());
            readJobs();
            break;
        case 1:
            // A job row lets the per-job reads find the runs.
            insertRows(input, JobQueries::table());
            insertRows(input, RunQueries::table());
            readRuns(input);
            break;
        default:
            insertRows(input, ServiceQueries::table());
            readServices();
            break;
        }
    } catch (const DecodingError& error) {
        if (error.message().isEmpty()) {
            std::abort();
        }
    }
    return 0;
}
