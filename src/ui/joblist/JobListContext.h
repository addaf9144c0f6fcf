#pragma once

#include "core/present/joblist/JobListRowText.h"
#include "core/present/mainwindow/JobListItem.h"
#include "core/routines/ClaudeRoutineRunAssessment.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace velmora {

class Clock;
class MainWindowView;
class Workspace;

/** A text on the right of a row's second line. */
struct JobListTrailingText
{
    QString text;
    ThemeTint tint;
    bool medium = false;
};

/** Everything one row shows, derived afresh from the root's state each time it is asked for. */
struct JobListRowFacts
{
    JobListItem::Kind kind = JobListItem::Kind::Job;
    QString id;
    QString name;
    bool active = false;
    bool running = false;
    bool hovered = false;
    bool selected = false;
    /** Selected while the root holds the list's keys. */
    bool focused = false;
    ThemeTint dot;
    QString dotHelp;
    QString symbol;
    ThemeColor symbolColor = ThemeColor::TextTertiary;
    QString countdown;
    ThemeColor countdownColor = ThemeColor::AccentText;
    QString chip;
    QString description;
    QList<JobListTrailingText> trailing;
    /** Jobs only: the duration series drawn as a sparkline. */
    bool hasSparkline = false;
    QList<double> series;
    ThemeColor sparklineColor = ThemeColor::TextTertiary;
    QString accessibleLabel;
};

/** One painted button of a row's hover bar. */
struct JobListQuickAction
{
    enum class Id { Run, Edit, Detail, Definition, Folder, Codex };

    Id id = Id::Run;
    QString symbol;
    QString help;
    QString accessibleName;
    bool enabled = true;
};

/**
 * What the list's rows read and do: their facts from the root's state and the stores, their hover
 * buttons and context menus, and the actions both lead to. Actions take the record by value, so nothing
 * they do depends on a row that the next change of the list rebuilds.
 */
class JobListContext
{
public:
    /** What a routine row shows of its runs; the routine store answers it. */
    struct RoutineFacts
    {
        int runCount = 0;
        ClaudeRoutineRunAssessment assessment;
        /** The web page of the routine's first listed run. */
        std::optional<QUrl> latestRunURL;
    };
    using RoutineFactsProvider = std::function<RoutineFacts(const JobListItem::Routine&)>;

    JobListContext(MainWindowView& root, const Clock& clock, Workspace& workspace);

    MainWindowView& root() const { return m_root; }
    /** Without a provider a routine has no runs. */
    void setRoutineFacts(RoutineFactsProvider provider) { m_routineFacts = std::move(provider); }
    RoutineFacts routineFacts(const JobListItem::Routine& routine) const;

    JobListRowFacts facts(const JobListItem& item) const;
    /** The hover bar of a job or an automation; routines have none. */
    QList<JobListQuickAction> quickActions(const JobListItem& item) const;
    void perform(JobListQuickAction::Id action, const JobListItem& item);
    /** The row's context menu, owned by the caller. */
    QMenu* contextMenu(const JobListItem& item, QWidget* parent);

    /** Only https pages open; anything else handed in is dropped. */
    void openRoutineRun(const QUrl& url);

private:
    void addJobMenu(QMenu* menu, const CronJob& job);
    void addAutomationMenu(QMenu* menu, const CodexAutomation& automation);
    void addRoutineMenu(QMenu* menu, const JobListItem::Routine& routine);

    MainWindowView& m_root;
    const Clock& m_clock;
    Workspace& m_workspace;
    RoutineFactsProvider m_routineFacts;
};

} // namespace velmora
