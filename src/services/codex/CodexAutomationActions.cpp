/*
 * Opens an automation's definition file or its thread in the Codex application, passing each
 * request on to the Workspace it is given; it keeps no state of its own.
 */
#include "services/codex/CodexAutomationActions.h"

#include "platform/Workspace.h"

namespace velmora {

bool CodexAutomationActions::definitionIsTOML(const CodexAutomation& automation)
{
    return automation.filePath.endsWith(QStringLiteral(".toml"));
}

std::optional<QUrl> CodexAutomationActions::codexThreadURL(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/')) {
        return std::nullopt;
    }
    const QUrl url(QStringLiteral("codex://threads/") + path, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

void CodexAutomationActions::openDefinition(const CodexAutomation& automation, Workspace& workspace)
{
    if (definitionIsTOML(automation)) {
        workspace.openFile(automation.filePath);
    } else {
        workspace.revealFile(automation.filePath);
    }
}

void CodexAutomationActions::revealDefinition(const CodexAutomation& automation, Workspace& workspace)
{
    workspace.revealFile(automation.filePath);
}

void CodexAutomationActions::openInCodex(const CodexAutomation& automation, Workspace& workspace)
{
    // Runs from the database are stored oldest first, so walking backwards tries the newest first;
    // a run whose path gives no URL is passed over.
    for (auto run = automation.runs.crbegin(); run != automation.runs.crend(); ++run) {
        if (const auto url = codexThreadURL(run->path)) {
            workspace.openUrl(*url);
            return;
        }
    }
    workspace.openUrl(QUrl(QStringLiteral("codex://")));
}

bool CodexAutomationActions::codexAppAvailable(Workspace& workspace)
{
    return workspace.hasSchemeHandler(QStringLiteral("codex"));
}

} // namespace velmora
