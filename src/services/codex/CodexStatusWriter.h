#pragma once

#include "core/codex/CodexAutomation.h"

#include <QString>

namespace velmora {

class Clock;

/**
 * Pauses or resumes a Codex automation where the Codex tool keeps its status: first the database row,
 * then the definition file's "status" and "updated_at" lines. A database failure stops before the file
 * is touched; a file failure does not undo the database (the Codex tool reads the row first).
 */
class CodexStatusWriter
{
public:
    /** "PAUSED" for an active automation, else "ACTIVE". */
    static QString toggledStatus(const CodexAutomation& automation);

    /** Writes `status`; gives an empty text on success, else a Japanese description naming the file. */
    static QString updateAutomationStatus(const CodexAutomation& automation, const QString& status, const Clock& clock);

private:
    static QString updateDefinitionFile(const QString& path, const QString& status, const Clock& clock);
};

} // namespace velmora
