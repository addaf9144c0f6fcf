#include "core/model/RunSummary.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(RunSummary, IdGivesBackExactlyTheTextItWasMadeFrom)
{
    const QString texts[] = {
        ExecutionLog::newId(),                            // the form this application makes
        QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"),
        QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), // lower case: a UUID, but not in this form
        QStringLiteral("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"),
        QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4G"), // right shape, not hex
        QStringLiteral("0A1B2C3D+4E5F-4A6B-8C7D-9E0F1A2B3C4D"),
        QStringLiteral("00000000-0000-0000-0000-000000000000"), // the null UUID
        QStringLiteral("RUN-00000001"),
        QStringLiteral("実行-1"),
        QString(),
    };
    for (const QString& text : texts) {
        const RunId id(text);
        EXPECT_EQ(id.toString(), text) << text.toStdString();
        EXPECT_TRUE(id == text) << text.toStdString();
        EXPECT_EQ(id.isEmpty(), text.isEmpty()) << text.toStdString();
    }
    EXPECT_NE(RunId(texts[1]), RunId(texts[2]));
    EXPECT_FALSE(RunId(texts[1]) == texts[2]);
}

TEST(RunSummary, TakesTheHistoryFieldsOfARecord)
{
    ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), QStringLiteral("JOB"),
                                            ExecutionLog::ExecutionTrigger::Scheduled,
                                            QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
    log.finishedAt = log.startedAt.addSecs(5);
    log.exitCode = 3;
    log.stdout = QStringLiteral("out");
    log.aiTotalCostUSD = 0.5;
    const RunSummary run(log);
    EXPECT_TRUE(run.id == log.id);
    EXPECT_EQ(run.jobId, log.jobId);
    EXPECT_EQ(run.startedAt, log.startedAt);
    EXPECT_EQ(run.finishedAt, log.finishedAt);
    EXPECT_EQ(run.exitCode, log.exitCode);
    EXPECT_EQ(run.trigger, log.trigger);
}
