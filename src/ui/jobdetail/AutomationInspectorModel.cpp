/*
 * Holds one automation with a reference time and zone, and answers the view's questions by handing
 * them to AutomationInspectorFigures and CodexAutomationActions. The figures are worked out from
 * the stored values on each call, so changed() tells the view to read them again. New state comes
 * in through setAutomation() and setNow(), while toggle() and close() go out through the callbacks
 * given at construction. The definition text is the exception: appear() reads it once and keeps
 * it.
 */
#include "ui/jobdetail/AutomationInspectorModel.h"

#include "platform/Workspace.h"
#include "services/codex/CodexAutomationActions.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmora {

namespace {

void copyText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

AutomationInspectorModel::AutomationInspectorModel(CodexAutomation automation, QDateTime now, QTimeZone zone,
                                                   Workspace& workspace, Actions actions, QObject* parent)
    : QObject(parent)
    , m_automation(std::move(automation))
    , m_now(std::move(now))
    , m_zone(std::move(zone))
    , m_workspace(workspace)
    , m_actions(std::move(actions))
{
}

std::optional<QDateTime> AutomationInspectorModel::nextRun() const
{
    return AutomationInspectorFigures::nextRun(m_automation, m_now, m_zone);
}

int AutomationInspectorModel::recentCount() const
{
    // Counts against the stored time, not the system clock, so the number agrees with nextRun()
    // and settingsRows() until setNow() moves them together.
    return m_automation.runCount(14, m_now, m_zone);
}

QList<CodexAutomationRun> AutomationInspectorModel::recentRuns() const
{
    return AutomationInspectorFigures::recentRuns(m_automation);
}

QList<AutomationInspectorFigures::Row> AutomationInspectorModel::settingsRows() const
{
    return AutomationInspectorFigures::settingsRows(m_automation, m_now, m_zone);
}

QString AutomationInspectorModel::openDefinitionHelp() const
{
    return AutomationInspectorFigures::openDefinitionHelp(m_automation);
}

bool AutomationInspectorModel::codexLinksAvailable() const
{
    return CodexAutomationActions::codexAppAvailable(m_workspace);
}

std::optional<QUrl> AutomationInspectorModel::threadURL(const CodexAutomationRun& run)
{
    return CodexAutomationActions::codexThreadURL(run.path);
}

void AutomationInspectorModel::setAutomation(const CodexAutomation& automation)
{
    // An equal automation emits nothing, so handing over the same data again causes no redraw.
    if (automation == m_automation) {
        return;
    }
    m_automation = automation;
    emit changed();
}

void AutomationInspectorModel::setNow(const QDateTime& now)
{
    if (now == m_now) {
        return;
    }
    m_now = now;
    emit changed();
}

void AutomationInspectorModel::appear()
{
    // A separate flag marks the read as done, so an empty result is not read again. It is set
    // before changed() is emitted, so a slot that calls appear() again returns here.
    if (m_configRead) {
        return;
    }
    m_configRead = true;
    m_rawConfig = AutomationInspectorFigures::readDefinitionText(m_automation.filePath);
    emit changed();
}

void AutomationInspectorModel::toggle()
{
    // The callback may be unset; changed() is emitted either way.
    if (m_actions.toggle) {
        m_actions.toggle();
    }
    // The switch shows the stored status until the presenter hands over the reloaded automation.
    emit changed();
}

void AutomationInspectorModel::close()
{
    if (m_actions.close) {
        m_actions.close();
    }
}

void AutomationInspectorModel::openDefinition()
{
    CodexAutomationActions::openDefinition(m_automation, m_workspace);
}

void AutomationInspectorModel::revealDefinition()
{
    CodexAutomationActions::revealDefinition(m_automation, m_workspace);
}

void AutomationInspectorModel::openInCodex()
{
    CodexAutomationActions::openInCodex(m_automation, m_workspace);
}

void AutomationInspectorModel::openRun(const CodexAutomationRun& run)
{
    // A run whose path yields no thread URL is ignored without a message.
    if (const std::optional<QUrl> url = threadURL(run)) {
        m_workspace.openUrl(*url);
    }
}

void AutomationInspectorModel::copyPath() const
{
    copyText(m_automation.filePath);
}

void AutomationInspectorModel::copyPrompt() const
{
    copyText(m_automation.prompt);
}

void AutomationInspectorModel::copyRawConfig() const
{
    // Copies the text kept by appear(), not the file's current content, so appear() has to run
    // first.
    copyText(m_rawConfig);
}

} // namespace velmora
