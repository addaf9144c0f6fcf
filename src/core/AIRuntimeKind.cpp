/*
 * Maps each AI runtime kind to a lower-case text and a display label, and finds the kind again
 * from its text. The list in allAIRuntimeKinds() drives that reverse lookup, so a kind left out of
 * it could be written but not read back.
 */
#include "core/AIRuntimeKind.h"

namespace velmora {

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
    for (AIRuntimeKind kind : allAIRuntimeKinds()) {
        // The match is exact: "claude" is found, the label text "Claude" is not.
        if (toString(kind) == text) {
            return kind;
        }
    }
    return std::nullopt;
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
    // Follows the enumerators' values, so renumbering them changes how
    // DailyAIUsageBucket::runtimeEntries() breaks ties.
    return static_cast<int>(kind);
}

} // namespace velmora
