#pragma once

#include "core/codex/CodexAutomation.h"
#include "core/present/jobdetail/AutomationInspectorFigures.h"

#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <optional>

namespace velmora {

class Workspace;

/**
 * The automation inspector's state and actions: the automation and clock the presenter hands over, the
 * definition text read once when first shown, and the desktop actions (open or show the definition, open
 * the automation or one run in the Codex application, copy). Pausing and resuming is the presenter's.
 */
class AutomationInspectorModel : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> close;
        std::function<void()> toggle;
    };

    AutomationInspectorModel(CodexAutomation automation, QDateTime now, QTimeZone zone, Workspace& workspace,
                             Actions actions, QObject* parent = nullptr);

    const CodexAutomation& automation() const { return m_automation; }
    const QDateTime& now() const { return m_now; }
    const QTimeZone& zone() const { return m_zone; }
    /** Empty until first shown, then the definition as read then. */
    const QString& rawConfig() const { return m_rawConfig; }

    bool isActive() const { return m_automation.isActive(); }
    std::optional<QDateTime> nextRun() const;
    int recentCount() const;
    QList<CodexAutomationRun> recentRuns() const;
    QList<AutomationInspectorFigures::Row> settingsRows() const;
    QString openDefinitionHelp() const;
    /** Asked of the desktop at every call: the inspector asks once per rebuild. */
    bool codexLinksAvailable() const;
    static std::optional<QUrl> threadURL(const CodexAutomationRun& run);

    void setAutomation(const CodexAutomation& automation);
    void setNow(const QDateTime& now);

    /** Reads the definition the first time only; a later pause or resume does not re-read it. */
    void appear();

    void toggle();
    void close();
    void openDefinition();
    void revealDefinition();
    void openInCodex();
    void openRun(const CodexAutomationRun& run);
    void copyPath() const;
    void copyPrompt() const;
    void copyRawConfig() const;

signals:
    void changed();

private:
    CodexAutomation m_automation;
    QDateTime m_now;
    QTimeZone m_zone;
    Workspace& m_workspace;
    Actions m_actions;
    QString m_rawConfig;
    bool m_configRead = false;
};

} // namespace velmora
