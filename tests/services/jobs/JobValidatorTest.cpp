/*
 * Checks which job input the validator refuses, which folder paths it accepts and what form it
 * gives a job for storing. The first two tests run a table of inputs through one call and compare
 * whole optionals, so an unexpected answer, a lacking one and a wrong text all fail alike. The
 * third builds jobs with padding and leftover fields and looks at their normalised copies. Each
 * test creates its own temporary home first, because its folder paths are built from it.
 */
#include "core/schedule/CronParser.h"
#include "services/jobs/JobValidator.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Type = CronJob::JobType;
using Permission = CronJob::ExecutionPermission;

// Several rows break more than one rule at once to pin the order: name, schedule, prompt or
// command, permission, folder. The row with 8193 command characters is also restricted, for
// example, and must still report the length.
TEST(JobValidator, ReportsTheFirstFailedRuleWithItsMessage)
{
    test::TempHome home;
    // Three emoji held together by joiners: 8 UTF-16 units but one user-perceived character. A
    // hundred of them are 800 units, so the row that repeats it passes only if the name limit
    // counts clusters. Its three surrounding blanks would make 103, so they must be trimmed before
    // counting.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString ok = QStringLiteral("* * * * *");
    // Minutes end at 59, so 61 fails the parser. The expected message appends the parser's own
    // text instead of a copy of it.
    const QString badSchedule = QStringLiteral("61 * * * *");
    struct Case
    {
        const char* name;
        QString jobName;
        QString schedule;
        QString command;
        // An absent prompt and a blank one must give the same message. The limit counts the
        // untrimmed text: one blank plus 32768 letters is 32769 and is refused.
        std::optional<QString> prompt;
        Type type;
        // Both an absent folder and an empty string mean that no folder was chosen, and pass.
        std::optional<QString> folder;
        Permission permission;
        // No value means that the input must be accepted.
        std::optional<QString> message;
    } cases[] = {
        {"blank name before a bad schedule", QStringLiteral(" \n "), badSchedule, {}, {}, Type::Command, {},
         Permission::Restricted, QStringLiteral("名前を入力してください。")},
        {"101 characters", QString(101, u'n'), badSchedule, {}, {}, Type::Command, {}, Permission::Restricted,
         QStringLiteral("名前は100文字以内で入力してください。")},
        {"100 clusters with blanks around", QStringLiteral("  ") + family.repeated(100) + QStringLiteral(" "), ok,
         QStringLiteral("true"), {}, Type::Command, {}, Permission::Unrestricted, std::nullopt},
        {"bad schedule", QStringLiteral("Job"), badSchedule, {}, {}, Type::Command, {}, Permission::Restricted,
         QStringLiteral("スケジュールが正しくありません：") + CronParser::validate(badSchedule).value_or(QString())},
        {"blank prompt", QStringLiteral("Job"), ok, QStringLiteral("ignored"), QStringLiteral("  "), Type::ClaudePrompt,
         {}, Permission::Restricted, QStringLiteral("プロンプトを入力してください。")},
        {"absent prompt", QStringLiteral("Job"), ok, {}, std::nullopt, Type::CodexPrompt, {}, Permission::Restricted,
         QStringLiteral("プロンプトを入力してください。")},
        {"prompt at its limit", QStringLiteral("Job"), ok, {}, QString(32768, u'p'), Type::ClaudePrompt, {},
         Permission::Restricted, std::nullopt},
        {"blanks count toward the prompt limit", QStringLiteral("Job"), ok, {}, u' ' + QString(32768, u'p'),
         Type::ClaudePrompt, {}, Permission::Restricted, QStringLiteral("プロンプトは32768文字以内で入力してください。")},
        {"blank command", QStringLiteral("Job"), ok, QStringLiteral("\t"), QStringLiteral("ignored"), Type::Command, {},
         Permission::Unrestricted, QStringLiteral("コマンドを入力してください。")},
        {"long command before permission", QStringLiteral("Job"), ok, QString(8193, u'c'), {}, Type::Command, {},
         Permission::Restricted, QStringLiteral("コマンドは8192文字以内で入力してください。")},
        {"restricted command", QStringLiteral("Job"), ok, QStringLiteral("true"), {}, Type::Command,
         QStringLiteral("/tmpx"), Permission::Restricted,
         QStringLiteral("シェルコマンドを登録する前に無人実行を許可してください。")},
        {"folder last", QStringLiteral("Job"), ok, QStringLiteral("true"), {}, Type::Command, QStringLiteral("/tmpx"),
         Permission::Unrestricted,
         QStringLiteral("作業フォルダはホーム（~）または /tmp 配下の既存フォルダを指定してください。")},
        {"empty folder passes", QStringLiteral("Job"), ok, QStringLiteral("true"), {}, Type::Command, QString(),
         Permission::Unrestricted, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ValidationError> error =
            JobValidator::validate(c.jobName, c.schedule, c.command, c.prompt, c.type, c.folder, c.permission);
        EXPECT_EQ(error ? std::optional<QString>(error->message()) : std::nullopt, c.message);
    }
}

TEST(JobValidator, AcceptsOnlyExistingFoldersBelowHomeOrTmpInResolvedForm)
{
    test::TempHome home;
    QDir dir(home.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("work/sub")));
    test::writeFile(home.filePath(QStringLiteral("file.txt")), "x");
    // This link stays below home, so a path through it is accepted, but the answer must name the
    // real folder: inside/sub becomes work/sub.
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("work")), home.filePath(QStringLiteral("inside"))));
    // By name this link lies below home, yet it leads to /usr. It is refused only if the check
    // looks at the resolved target and not at the spelling.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr"), home.filePath(QStringLiteral("outside"))));
    // The temporary home may itself be reached through a link, so expected paths start from its
    // canonical form.
    const QString homeResolved = QDir(home.path()).canonicalPath();
    const QString work = homeResolved + QStringLiteral("/work");
    const QString previous = QDir::currentPath();
    // The row with the bare relative path "work" is resolved against the current directory, which
    // therefore has to be the home while the table runs.
    QDir::setCurrent(home.path());

    struct Case
    {
        QString path;
        // No value means refused. That covers the empty path too, although the full validation
        // above lets an empty folder pass, and "~/work", since the tilde is not expanded here. The
        // last row names the existing work folder with 1025 extra slashes and must fail for its
        // length alone.
        std::optional<QString> resolved;
    } cases[] = {
        {home.filePath(QStringLiteral("work")), work},
        {home.filePath(QStringLiteral("work/sub/..")), work},
        {home.filePath(QStringLiteral("inside/sub")), work + QStringLiteral("/sub")},
        {QStringLiteral("work"), work},
        {home.path(), homeResolved},
        {QStringLiteral("/tmp"), QStringLiteral("/tmp")},
        {home.filePath(QStringLiteral("outside")), std::nullopt},
        {home.filePath(QStringLiteral("file.txt")), std::nullopt},
        {home.filePath(QStringLiteral("missing")), std::nullopt},
        {QStringLiteral("~/work"), std::nullopt},
        {QStringLiteral("/usr"), std::nullopt},
        {QString(), std::nullopt},
        {home.filePath(QStringLiteral("work/")) + QString(1025, u'/'), std::nullopt},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters so that the row with over a thousand slashes does not flood the
        // failure output.
        SCOPED_TRACE(c.path.left(80).toStdString());
        EXPECT_EQ(JobValidator::validateWorkingDirectory(c.path), c.resolved);
    }
    // The current directory belongs to the whole process, so it is put back before later tests
    // run.
    QDir::setCurrent(previous);

    // A folder whose name only begins like an allowed root is not below it.
    QTemporaryDir lookalike(QStringLiteral("/tmpx-velmora-XXXXXX"));
    // Creating a folder directly under the root directory usually needs elevated rights. Without
    // them this check is skipped and the test still passes.
    if (lookalike.isValid()) {
        EXPECT_EQ(JobValidator::validateWorkingDirectory(lookalike.path()), std::nullopt);
    }
}

TEST(JobValidator, NormalisesWhatIsStored)
{
    test::TempHome home;
    QDir(home.path()).mkpath(QStringLiteral("work"));
    CronJob prompt = CronJob::create(QStringLiteral("ID"), QStringLiteral("  Name \n"), QStringLiteral(" @daily "),
                                     QStringLiteral("leftover"), true, Type::ClaudePrompt, QStringLiteral("hi"),
                                     home.filePath(QStringLiteral("work/.")), Permission::Restricted,
                                     QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    const CronJob stored = JobValidator::normalized(prompt);
    EXPECT_EQ(stored.name, QStringLiteral("Name"));
    // Unlike the name, the schedule keeps its surrounding blanks.
    EXPECT_EQ(stored.schedule, QStringLiteral(" @daily "));
    // A prompt job has no use for a command, so the leftover text is cleared.
    EXPECT_EQ(stored.command, QString());
    EXPECT_EQ(stored.prompt, QStringLiteral("hi"));
    EXPECT_EQ(stored.workingDirectory, QDir(home.path()).canonicalPath() + QStringLiteral("/work"));

    // Copied from the raw job, not from the normalised one, so the command text is still there to
    // be kept.
    CronJob command = prompt;
    command.jobType = Type::Command;
    command.workingDirectory = QString();
    const CronJob storedCommand = JobValidator::normalized(command);
    EXPECT_EQ(storedCommand.command, QStringLiteral("leftover"));
    EXPECT_FALSE(storedCommand.prompt);
    // An empty folder string is stored as no folder at all.
    EXPECT_FALSE(storedCommand.workingDirectory);
}

} // namespace
} // namespace velmora
