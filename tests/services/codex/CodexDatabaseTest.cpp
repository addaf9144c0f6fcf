/*
 * Checks how the Codex SQLite database is turned into model values. Two table tests cover the pure
 * mappings from status, title, summary and reason to a run's outcome and detail text. The last
 * test builds a database in a temporary folder, inserts badly typed rows and loads them, so the
 * schema must be created before the rows go in and both before the load.
 */
#include "services/codex/CodexDatabase.h"
#include "support/CodexHomeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

TEST(CodexDatabase, RunStatusMapsCaseInsensitivelyWithoutTrimming)
{
    using O = CodexAutomationRunOutcome;
    // Letter case is ignored but spaces count: "Done" is a Success while " DONE" is Unknown. A
    // status outside the known words, such as "running", is Unknown too and not a Failure.
    const struct
    {
        const char* status;
        O outcome;
    } cases[] = {
        {"pending_review", O::PendingReview},
        {"ACCEPTED", O::Success},
        {"archived", O::Success},
        {"Completed", O::Success},
        {"Done", O::Success},
        {"success", O::Success},
        {"SUCCEEDED", O::Success},
        {"failed", O::Failure},
        {"FAILURE", O::Failure},
        {"error", O::Failure},
        {"Errored", O::Failure},
        {"cancelled", O::Failure},
        {"CANCELED", O::Failure},
        {" DONE", O::Unknown},
        {"running", O::Unknown},
        {"", O::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodexDatabase::runOutcome(QString::fromUtf8(c.status)), c.outcome) << c.status;
    }
}

TEST(CodexDatabase, RunDetailPrefersTitleAndSummaryThenArchivedReasonThenStatus)
{
    // A null pointer becomes an absent value, so a case can tell a NULL column from an empty
    // string.
    const auto text = [](const char* value) {
        return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
    };
    // Title and summary are trimmed and a blank one is skipped, but the archived reason keeps its
    // spaces. With none of them left, the status itself is shown in lower case with underscores as
    // spaces: PENDING_REVIEW gives "pending review".
    const struct
    {
        const char* status;
        const char* title;
        const char* summary;
        const char* reason;
        const char* detail;
    } cases[] = {
        {"DONE", " Title\n", "\tSummary ", "r", "Title - Summary"},
        {"DONE", "Title", "   ", nullptr, "Title"},
        {"DONE", "  ", "Summary", nullptr, "Summary"},
        {"ARCHIVED", nullptr, nullptr, " stale ", "アーカイブ済み： stale "},
        {"ARCHIVED", "", "", "", "archived"},
        {"PENDING_REVIEW", "", " ", nullptr, "pending review"},
        {"", nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodexDatabase::runDetail(QString::fromUtf8(c.status), text(c.title), text(c.summary), text(c.reason)),
                  QString::fromUtf8(c.detail))
            << c.status << " " << (c.title ? c.title : "-");
    }
}

// Text columns with TEXT affinity turn numbers into text, so blobs stand in for a foreign storage class.
TEST(CodexDatabase, ValuesOfTheWrongStorageClassCountAsNull)
{
    QTemporaryDir dir;
    const test::CodexHomeFixture codex(dir.path());
    codex.createDatabase();
    codex.execute(
        QStringLiteral("INSERT INTO automations (id, name, status, cwds, created_at) VALUES "
                       "(X'3432', 'blob id', NULL, NULL, NULL),"
                       "('x', X'41', X'41', '[1, 2]', 'yesterday');"
                       "INSERT INTO automation_runs (thread_id, automation_id, status, created_at) VALUES "
                       "('t1', 'x', X'444F4E45', 1000), (X'35', 'x', 'DONE', 2000), ('t3', 'x', 'DONE', 2.5);"));

    const QTimeZone berlin("Europe/Berlin");
    const QList<CodexAutomation> automations = CodexDatabase::loadAutomations(dir.path(), {}, berlin);
    // Two automations go in and one comes out: a row whose id counts as null is dropped.
    ASSERT_EQ(automations.size(), 1);
    const CodexAutomation& x = automations[0];
    EXPECT_EQ(x.id, QStringLiteral("x"));
    // The unusable name falls back to the id, and the unusable status to ACTIVE.
    EXPECT_EQ(x.name, QStringLiteral("x"));
    EXPECT_EQ(x.status, QStringLiteral("ACTIVE"));
    EXPECT_TRUE(x.cwds.isEmpty());
    EXPECT_EQ(x.createdAtMS, std::nullopt);
    // Of three runs, one lacks a usable thread id and one has the fractional time 2.5. Both are
    // dropped, while an unusable status merely makes the outcome Unknown.
    ASSERT_EQ(x.runs.size(), 1);
    EXPECT_EQ(x.runs[0].path, QStringLiteral("t1"));
    EXPECT_EQ(x.runs[0].outcome, CodexAutomationRunOutcome::Unknown);
    // QDateTime compares instants and ignores the zone, so the zone needs its own check below.
    EXPECT_EQ(x.runs[0].date, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC));
    EXPECT_EQ(x.runs[0].date.timeZone(), berlin);
}
