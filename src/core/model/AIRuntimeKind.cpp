/*
 * Decides which AI tool a job belongs to, and maps the kinds to stored text, label and sort
 * position. For a command job, classify lower-cases the command and lets commandMentions cut it at
 * shell separators; normalizedCommandToken reduces each piece to a bare name and tokenNamesProgram
 * compares it. The scan is purely textual, so a name that is only an argument counts too: echo
 * claude is classed as Claude.
 */
#include "core/model/AIRuntimeKind.h"

#include "core/model/CronJob.h"
#include "core/text/EnumText.h"

#include <QStringList>

namespace velmora {

namespace {

// Quotes are not separators, so they stay on the token until normalizedCommandToken strips them. A
// space splits even inside quotes, so 'claude -p' still yields claude.
bool isCommandSeparator(QChar c)
{
    switch (c.unicode()) {
    case u';':
    case u'|':
    case u'&':
    case u'(':
    case u')':
    case u'<':
    case u'>':
        return true;
    default:
        return c.isSpace();
    }
}

bool isQuoteCharacter(QChar c)
{
    return c == u'\'' || c == u'"' || c == u'`';
}

// Reduces one token of a command to a bare program name: quotes off its ends, then the last path piece.
QString normalizedCommandToken(const QString& token)
{
    qsizetype begin = 0;
    qsizetype end = token.size();
    // Both loops stop when begin meets end, so a token made only of quotes becomes empty.
    while (begin < end && isQuoteCharacter(token.at(begin))) {
        ++begin;
    }
    while (end > begin && isQuoteCharacter(token.at(end - 1))) {
        --end;
    }
    const QString trimmed = token.mid(begin, end - begin);
    // /opt/bin/claude gives claude, and skipping empty parts makes a trailing slash harmless. A
    // lone slash has no pieces and is returned as it is.
    const QStringList pieces = trimmed.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? trimmed : pieces.constLast();
}

bool tokenNamesProgram(const QString& token, const QStringList& names)
{
    if (token.isEmpty()) {
        return false;
    }
    for (const QString& name : names) {
        // The hyphen lets variants match without accepting longer words: codex-cli counts as
        // codex, codexer does not.
        if (token == name || token.startsWith(name + u'-')) {
            return true;
        }
    }
    return false;
}

// `command` is already lower-cased by the caller.
bool commandMentions(const QStringList& names, const QString& command)
{
    qsizetype start = 0;
    // The index runs one past the last character, so the end of the text closes the final token
    // just as a separator would. The size test below keeps at() within range.
    for (qsizetype i = 0; i <= command.size(); ++i) {
        if (i < command.size() && !isCommandSeparator(command.at(i))) {
            continue;
        }
        // Two separators in a row, as in &&, give an empty token, which tokenNamesProgram rejects.
        if (tokenNamesProgram(normalizedCommandToken(command.mid(start, i - start)), names)) {
            return true;
        }
        start = i + 1;
    }
    return false;
}

} // namespace

const QList<AIRuntimeKind>& allAIRuntimeKinds()
{
    static const QList<AIRuntimeKind> kinds{AIRuntimeKind::Claude, AIRuntimeKind::Hermes, AIRuntimeKind::Codex,
                                            AIRuntimeKind::Bash};
    return kinds;
}

QString toString(AIRuntimeKind kind)
{
    switch (kind) {
    case AIRuntimeKind::Claude:
        return QStringLiteral("claude");
    case AIRuntimeKind::Hermes:
        return QStringLiteral("hermes");
    case AIRuntimeKind::Codex:
        return QStringLiteral("codex");
    case AIRuntimeKind::Bash:
        return QStringLiteral("bash");
    }
    return {};
}

std::optional<AIRuntimeKind> aiRuntimeKindFromString(const QString& text)
{
    return enumFromString(allAIRuntimeKinds(), text);
}

QString label(AIRuntimeKind kind)
{
    switch (kind) {
    case AIRuntimeKind::Claude:
        return QStringLiteral("Claude");
    case AIRuntimeKind::Hermes:
        return QStringLiteral("Hermes");
    case AIRuntimeKind::Codex:
        return QStringLiteral("Codex");
    case AIRuntimeKind::Bash:
        return QStringLiteral("Bash/command");
    }
    return {};
}

int sortOrder(AIRuntimeKind kind)
{
    // The position follows the enum's declaration order, so reordering the enumerators changes the
    // sorting.
    return static_cast<int>(kind);
}

AIRuntimeKind classify(const CronJob* job)
{
    if (job == nullptr) {
        return AIRuntimeKind::Bash;
    }
    switch (job->jobType) {
    case CronJob::JobType::ClaudePrompt:
        return AIRuntimeKind::Claude;
    case CronJob::JobType::CodexPrompt:
        return AIRuntimeKind::Codex;
    case CronJob::JobType::Command:
        break;
    }
    // The order of this list decides ties, not the order in the command: codex | claude is classed
    // as Claude. The names must be lower case, because the command is lower-cased before the
    // comparison.
    static const QList<std::pair<AIRuntimeKind, QStringList>> nameLists{
        {AIRuntimeKind::Claude, {QStringLiteral("claude"), QStringLiteral("claude-code")}},
        {AIRuntimeKind::Hermes, {QStringLiteral("hermes")}},
        {AIRuntimeKind::Codex, {QStringLiteral("codex")}},
    };
    const QString command = job->command.toLower();
    for (const auto& [kind, names] : nameLists) {
        if (commandMentions(names, command)) {
            return kind;
        }
    }
    return AIRuntimeKind::Bash;
}

AIRuntimeKind classify(const CronJob& job)
{
    return classify(&job);
}

} // namespace velmora
