#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

struct CronJob;

/** The tool whose output a run produced; stored as its case name. */
enum class AIRuntimeKind { Claude, Hermes, Codex, Bash };

/** Every kind in declaration order. */
const QList<AIRuntimeKind>& allAIRuntimeKinds();

/** The stored text ("claude", "hermes", "codex", "bash"), which is also the kind's id. */
QString toString(AIRuntimeKind kind);
/** The kind for a stored text; case-sensitive, nothing for any other text. */
std::optional<AIRuntimeKind> aiRuntimeKindFromString(const QString& text);

QString label(AIRuntimeKind kind);
int sortOrder(AIRuntimeKind kind);

/**
 * The tool a job's runs come from. Prompt jobs by their kind alone; command jobs by the program names their
 * stored command mentions (Claude before Hermes before Codex); Bash when nothing matches or no job is given.
 */
AIRuntimeKind classify(const CronJob* job);
AIRuntimeKind classify(const CronJob& job);

} // namespace velmora
