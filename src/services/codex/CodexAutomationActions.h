#pragma once

#include "core/codex/CodexAutomation.h"

#include <QUrl>

#include <optional>

namespace velmora {

class Workspace;

/** An automation's own actions: open or show its definition file, open it in the Codex application. */
class CodexAutomationActions
{
public:
    /** Only ".toml", case-sensitive, opens with its application; anything else is shown instead. */
    static bool definitionIsTOML(const CodexAutomation& automation);
    /** "codex://threads/" + path for a relative path the strict URL parser accepts; nothing otherwise. */
    static std::optional<QUrl> codexThreadURL(const QString& path);

    static void openDefinition(const CodexAutomation& automation, Workspace& workspace);
    static void revealDefinition(const CodexAutomation& automation, Workspace& workspace);
    /** The newest run with a thread opens; without one, the bare "codex://". */
    static void openInCodex(const CodexAutomation& automation, Workspace& workspace);
    /** Asked afresh at every call. */
    static bool codexAppAvailable(Workspace& workspace);
};

} // namespace velmora
