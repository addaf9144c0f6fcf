/*
 * Covers how a cron job turns into the shell command that is run, and the value rules of the job
 * record itself. Prompt jobs get a fixed tool prefix chosen by job type and permission, followed
 * by the prompt as one shell-quoted word, so the quoting tests underpin the command tests. The
 * remaining tests fix the defaults set by create, field-by-field equality and the form of new ids.
 */
#include "core/model/CronJob.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The prefixes end in a space because the quoted prompt is appended directly: this one plus 'say
// hi' is the whole expected command.
const QString kClaudeUnrestricted = QStringLiteral("claude --dangerously-skip-permissions -p --output-format json ");
const QString kClaudeRestricted =
    QStringLiteral("claude --safe-mode --permission-mode dontAsk --no-session-persistence -p --output-format json ");
const QString kCodexUnrestricted =
    QStringLiteral("codex exec --dangerously-bypass-approvals-and-sandbox --skip-git-repo-check --json ");
const QString kCodexRestricted = QStringLiteral("codex exec --sandbox workspace-write --skip-git-repo-check --json ");

// Fills the fields that do not affect the command with constants, including a fixed epoch date, so
// that the cases differ just in type, permission, command and prompt.
CronJob job(CronJob::JobType type, CronJob::ExecutionPermission permission, const QString& command,
            const std::optional<QString>& prompt)
{
    return CronJob::create(QStringLiteral("ID"), QStringLiteral("name"), QStringLiteral("* * * * *"), command, true,
                           type, prompt, std::nullopt, permission, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

} // namespace

TEST(CronJob, EffectiveCommandByKindAndPermission)
{
    using T = CronJob::JobType;
    using P = CronJob::ExecutionPermission;
    struct Case
    {
        T type;
        P permission;
        QString command;
        std::optional<QString> prompt;
        QString expected;
    };
    // For prompt jobs the stored command has no effect, as the row with "ignored" shows. An absent
    // prompt still yields an empty quoted argument, '', so the tool receives an argument rather
    // than none.
    const Case cases[] = {
        // A command job runs as written, whatever the permission and even with a prompt present.
        {T::Command, P::Restricted, QStringLiteral("echo 'hi' > /tmp/x"), QStringLiteral("ignored"),
         QStringLiteral("echo 'hi' > /tmp/x")},
        {T::Command, P::Unrestricted, QStringLiteral("ls -la"), std::nullopt, QStringLiteral("ls -la")},
        {T::ClaudePrompt, P::Restricted, QString(), QStringLiteral("say hi"),
         kClaudeRestricted + QStringLiteral("'say hi'")},
        {T::ClaudePrompt, P::Unrestricted, QStringLiteral("ignored"), QStringLiteral("say hi"),
         kClaudeUnrestricted + QStringLiteral("'say hi'")},
        {T::CodexPrompt, P::Restricted, QString(), QStringLiteral("fix it"),
         kCodexRestricted + QStringLiteral("'fix it'")},
        {T::CodexPrompt, P::Unrestricted, QString(), QStringLiteral("it's"),
         kCodexUnrestricted + QStringLiteral("'it'\\''s'")},
        {T::ClaudePrompt, P::Restricted, QString(), std::nullopt, kClaudeRestricted + QStringLiteral("''")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(job(c.type, c.permission, c.command, c.prompt).effectiveCommand(), c.expected);
    }
}

TEST(CronJob, ShellQuoteEscapesOnlySingleQuotes)
{
    // A single quote cannot be escaped inside single quotes in a shell, so it is written as close,
    // escaped quote, reopen: it's becomes 'it'\''s'. Everything else, such as $, backticks,
    // backslashes and line breaks, is literal between single quotes and must pass through
    // unchanged.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("say hi"), QStringLiteral("'say hi'")},
        {QString(), QStringLiteral("''")},
        {QStringLiteral("it's"), QStringLiteral("'it'\\''s'")},
        {QStringLiteral("'"), QStringLiteral("''\\'''")},
        {QStringLiteral("line one\nline two"), QStringLiteral("'line one\nline two'")},
        {QStringLiteral("$HOME `id` \\n \"x\""), QStringLiteral("'$HOME `id` \\n \"x\"'")},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(CronJob::shellQuote(input), expected);
    }
}

TEST(CronJob, CreateFillsDefaultsAndEqualityCoversEveryField)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-07-15T08:30:05.250Z"), Qt::ISODateWithMs);
    const CronJob created = CronJob::create(QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("@daily"),
                                            QStringLiteral("true"), false, CronJob::JobType::Command, std::nullopt,
                                            QStringLiteral("/tmp"), CronJob::ExecutionPermission::Unrestricted, now);
    // One passed-in time fills both dates, so a new job starts with createdAt equal to updatedAt.
    EXPECT_EQ(created.createdAt, now);
    EXPECT_EQ(created.updatedAt, now);
    EXPECT_FALSE(created.isActive);
    EXPECT_EQ(created.workingDirectory, QStringLiteral("/tmp"));
    EXPECT_EQ(created.groupName, std::nullopt);
    EXPECT_EQ(created.tagsText, std::nullopt);

    CronJob later = created;
    // One millisecond is enough to make two jobs unequal, so dates must not be rounded before they
    // are compared.
    later.updatedAt = now.addMSecs(1);
    EXPECT_NE(later, created);

    CronJob emptyGroup = created;
    // Assigning QString() gives the optional a value, an empty text, which must stay distinct from
    // std::nullopt.
    emptyGroup.groupName = QString();
    EXPECT_NE(emptyGroup, created) << "an empty group is not an absent one";

    // The same instant in another zone is the same date.
    CronJob local = created;
    local.createdAt = now.toLocalTime();
    EXPECT_EQ(local, created);
}

TEST(CronJob, NewIdIsUpperCaseUuid)
{
    const QString id = CronJob::newId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    // A second call must give another id, which rules out a constant that merely has the right
    // shape.
    EXPECT_NE(id, CronJob::newId());
}
