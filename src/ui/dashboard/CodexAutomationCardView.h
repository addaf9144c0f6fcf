#pragma once

#include "core/present/dashboard/DashboardCodexCard.h"
#include "ui/dashboard/DashboardCardFrame.h"

class QMenu;

namespace velmora {

class Workspace;

/**
 * "Codexオートメーション": the active count and 14-day runs of every automation, then the first five
 * with their state, schedule, run strip and next run. Rows have no click; their context menu opens the
 * definition, shows it in the file manager or opens the automation in the Codex application.
 */
class CodexAutomationCardView : public DashboardCardFrame
{
    Q_OBJECT

public:
    explicit CodexAutomationCardView(Workspace& workspace, QWidget* parent = nullptr);

    void setContent(const DashboardCodexCard::Card& card, const QDateTime& now);

    /** The context menu of an automation's row, built afresh at each request. */
    QMenu* contextMenu(const CodexAutomation& automation, QWidget* parent);

private:
    QWidget* row(const DashboardCodexCard::Row& row, const QDateTime& now);

    Workspace& m_workspace;
    QList<DashboardCodexCard::Row> m_rows;
    QString m_pill;
    std::optional<QString> m_footer;
    QDateTime m_now;
    bool m_hasContent = false;
};

} // namespace velmora
