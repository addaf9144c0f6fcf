/*
 * Pins down how a cron job is mapped to an AI runtime kind. The tests build jobs through one
 * helper and hand them to classify, which takes a job or a null pointer. Prompt jobs are decided
 * by their type, command jobs by the program names found in the stored command text, and a command
 * that names none of them falls back to Bash.
 */
#include "core/model/AIRuntimeKind.h"
#include "core/model/CronJob.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Sets the type and command and leaves the other fields at their defaults; a test that needs a
// prompt job overwrites jobType afterwards.
CronJob commandJob(const QString& command)
{
    CronJob job;
    job.jobType = CronJob::JobType::Command;
    job.command = command;
    return job;
}

} // namespace

TEST(AIRuntimeClassify, MissingJobAndPromptJobsIgnoreTheirTexts)
{
    EXPECT_EQ(classify(nullptr), AIRuntimeKind::Bash);

    // Both texts name codex while the type says Claude, so consulting either text would give the
    // wrong kind here.
    CronJob claude = commandJob(QStringLiteral("codex exec"));
    claude.jobType = CronJob::JobType::ClaudePrompt;
    claude.prompt = QStringLiteral("run codex");
    EXPECT_EQ(classify(claude), AIRuntimeKind::Claude);

    CronJob codex = commandJob(QStringLiteral("claude -p"));
    codex.jobType = CronJob::JobType::CodexPrompt;
    EXPECT_EQ(classify(codex), AIRuntimeKind::Codex);
}

TEST(AIRuntimeClassify, CommandJobsByTheProgramsTheyMention)
{
    // A name counts as a whole word in lower or upper case, bounded by blanks, quotes, slashes or
    // shell operators, and a hyphen may follow it. An adjoining letter, digit, underscore, dot or
    // equals sign spoils the match: claude-code-runner is Claude, claude_code is Bash. Position
    // does not decide between two names, since "echo codex && claude" gives Claude.
    const std::pair<QString, AIRuntimeKind> cases[] = {
        {QStringLiteral("claude -p 'hello'"), AIRuntimeKind::Claude},
        {QStringLiteral("/usr/local/bin/claude --version"), AIRuntimeKind::Claude},
        {QStringLiteral("CLAUDE"), AIRuntimeKind::Claude},
        {QStringLiteral("'claude'"), AIRuntimeKind::Claude},
        {QStringLiteral("\"`claude`\""), AIRuntimeKind::Claude},
        {QStringLiteral("FOO=1 claude"), AIRuntimeKind::Claude},
        {QStringLiteral("make && claude"), AIRuntimeKind::Claude},
        {QStringLiteral("(claude)"), AIRuntimeKind::Claude},
        {QStringLiteral("a|claude"), AIRuntimeKind::Claude},
        {QStringLiteral("x<claude>y"), AIRuntimeKind::Claude},
        {QStringLiteral("true;claude"), AIRuntimeKind::Claude},
        {QStringLiteral("tools/claude/"), AIRuntimeKind::Claude},
        {QStringLiteral("npx runner/claude-code"), AIRuntimeKind::Claude},
        {QStringLiteral("claude-code-runner"), AIRuntimeKind::Claude},
        {QStringLiteral("echo codex && claude"), AIRuntimeKind::Claude},
        {QStringLiteral("make\u3000claude"), AIRuntimeKind::Claude},
        {QStringLiteral("make\u0085claude"), AIRuntimeKind::Claude},
        {QStringLiteral("make\u2028claude"), AIRuntimeKind::Claude},
        {QStringLiteral("make\tclaude"), AIRuntimeKind::Claude},
        {QStringLiteral("hermes-agent run"), AIRuntimeKind::Hermes},
        {QStringLiteral("hermes codex"), AIRuntimeKind::Hermes},
        {QStringLiteral("codex exec 'fix'"), AIRuntimeKind::Codex},
        {QStringLiteral("CODEX"), AIRuntimeKind::Codex},
        {QStringLiteral("claude2"), AIRuntimeKind::Bash},
        {QStringLiteral("claudex"), AIRuntimeKind::Bash},
        {QStringLiteral("myclaude"), AIRuntimeKind::Bash},
        {QStringLiteral("file.claude"), AIRuntimeKind::Bash},
        {QStringLiteral("--tool=claude"), AIRuntimeKind::Bash},
        {QStringLiteral("cl'aude"), AIRuntimeKind::Bash},
        {QStringLiteral("claude_code"), AIRuntimeKind::Bash},
        {QStringLiteral("ls -la"), AIRuntimeKind::Bash},
        {QStringLiteral("/"), AIRuntimeKind::Bash},
        {QStringLiteral(";;  &&"), AIRuntimeKind::Bash},
        {QString(), AIRuntimeKind::Bash},
    };
    for (const auto& [command, expected] : cases) {
        SCOPED_TRACE(command.toStdString());
        EXPECT_EQ(classify(commandJob(command)), expected);
    }
}

TEST(AIRuntimeClassify, UsesTheStoredCommandNotTheEffectiveOne)
{
    // The prompt names claude, yet the result stays Bash because a command job is judged by its
    // command.
    CronJob job = commandJob(QStringLiteral("echo hi"));
    job.prompt = QStringLiteral("claude");
    EXPECT_EQ(classify(job), AIRuntimeKind::Bash);
}
