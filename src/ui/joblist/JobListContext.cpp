/*
 * Turns a list item into what its row shows and offers, and carries out what the user picks. An
 * item is a job, an automation or a routine, and the code branches on which accessor gives a
 * non-null pointer. State is read from the root view, its stores and the routine provider at the
 * moment of the call. Hover buttons are returned as ids that come back through perform(), while
 * context menu entries are wired to lambdas that act directly. Where both offer the same action,
 * they end in the same call.
 */
#include "ui/joblist/JobListContext.h"

#include "core/present/mainwindow/MainWindowModel.h"
#include "core/schedule/CronParser.h"
#include "core/text/PlatformWording.h"
#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "services/codex/CodexAutomationActions.h"
#include "services/codex/CodexAutomationStore.h"
#include "services/jobs/JobStore.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraMenu.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Codex prompts leave the switch and share the cpu symbol with any value outside the enumerators.
QString kindSymbol(CronJob::JobType type)
{
    switch (type) {
    case CronJob::JobType::Command:
        return u"terminal"_sym;
    case CronJob::JobType::ClaudePrompt:
        return u"sparkle"_sym;
    case CronJob::JobType::CodexPrompt:
        break;
    }
    return u"cpu"_sym;
}

ThemeTint tint(ThemeColor color, double opacity = 1.0)
{
    return {color, opacity};
}

// A TOML definition is announced as opening in an editor, any other as showing the database in its
// folder. Both texts pass through PlatformWording before they are shown.
QString definitionHelp(const CodexAutomation& automation)
{
    return PlatformWording::apply(CodexAutomationActions::definitionIsTOML(automation)
                                      ? u"automation.tomlをエディタで開く"_s
                                      : u"codex-dev.dbをFinderに表示"_s);
}

} // namespace

JobListContext::JobListContext(MainWindowView& root, const Clock& clock, Workspace& workspace)
    : m_root(root)
    , m_clock(clock)
    , m_workspace(workspace)
{
}

// The defaults are zero runs, a default assessment and no URL, so a routine row can still be
// filled and its menu simply leaves out the entry for the latest run.
JobListContext::RoutineFacts JobListContext::routineFacts(const JobListItem::Routine& routine) const
{
    return m_routineFacts ? m_routineFacts(routine) : RoutineFacts{};
}

// Fills the common fields first, then those of the one matching kind. A field that a branch leaves
// alone keeps the struct's default, so `running` and `hasSparkline` stay false for automations and
// routines, and the delegate gives them a plain dot and no sparkline.
JobListRowFacts JobListContext::facts(const JobListItem& item) const
{
    JobListRowFacts facts;
    facts.kind = item.kind();
    facts.id = item.id();
    facts.name = item.name();
    facts.active = item.isActive();
    // Hover and selection are compared by id, not by row number, so they stay with the item when
    // the rows around it move.
    facts.hovered = m_root.hoveredJobID() == facts.id;
    facts.selected = m_root.selectedItemID() == facts.id;
    facts.focused = facts.selected && m_root.hasFocus();
    // Two times are in use. The root's tick goes into the result labels, next runs and run counts;
    // the clock's own time is taken in addition by the countdown texts only.
    const QDateTime& tick = m_root.clockTick();
    const QDateTime now = m_clock.now();
    const QTimeZone zone = m_clock.timeZone();
    facts.countdownColor = facts.active ? ThemeColor::AccentText : ThemeColor::TextTertiary;

    if (const CronJob* job = item.job()) {
        const auto& statsByJob = m_root.model().statsByJob;
        const auto found = statsByJob.constFind(job->id);
        // A job without an entry gets the statistics of an empty history, so the lines below need
        // no separate case for it.
        const JobStats stats = found != statsByJob.cend() ? *found : JobStats::from({});
        // A job that is missing from the counts reads as 0 and so as not running.
        facts.running = m_root.jobStore().runningJobCounts().value(job->id) >= 1;
        const auto& nextByJob = m_root.jobStore().nextExecutionByJob();
        const auto next = nextByJob.constFind(job->id);
        facts.countdown = JobListRowText::jobCountdown(
            *job, next != nextByJob.cend() ? std::optional<QDateTime>(*next) : std::nullopt, tick, now, zone);
        facts.dot = MainWindowModel::dotColor(*job, stats);
        facts.dotHelp = JobListRowText::jobDotHelp(*job, stats);
        facts.symbol = kindSymbol(job->jobType);
        facts.chip = job->schedule;
        facts.description = CronParser::describe(job->schedule);
        const TintedText result = JobListRowText::lastResultLabel(stats, tick);
        // The order matters: the delegate lays these texts out from the last one leftwards, so
        // when room is short the last one gets its width first.
        facts.trailing.append({result.text, result.tint, true});
        facts.trailing.append({stats.avgDurationLabel,
                               tint(stats.durationSeries.isEmpty() ? ThemeColor::TextTertiary : ThemeColor::TextSecondary),
                               false});
        facts.hasSparkline = true;
        facts.series = stats.durationSeries;
        // With 0 or 1 durations the line stays tertiary, from 2 on it is Info. The average label
        // above already turns secondary at the first duration.
        facts.sparklineColor = stats.durationSeries.size() >= 2 ? ThemeColor::Info : ThemeColor::TextTertiary;
        facts.accessibleLabel = JobListRowText::jobAccessibleLabel(*job, facts.running, facts.countdown);
    } else if (const CodexAutomation* automation = item.automation()) {
        facts.countdown = JobListRowText::automationCountdown(*automation, automation->nextRun(tick, zone), tick, now,
                                                              zone);
        facts.dot = facts.active ? tint(ThemeColor::Info) : tint(ThemeColor::TextTertiary, 0.5);
        facts.dotHelp = JobListRowText::automationDotHelp(facts.active);
        facts.symbol = u"sparkles"_sym;
        facts.symbolColor = ThemeColor::Info;
        facts.chip = automation->scheduleDescription();
        facts.description = JobListRowText::codexAutomationDescription(*automation);
        // The number and its tint use different tests: the number comes from runCount() with its
        // limits, the tint from whether the automation holds any run at all.
        facts.trailing.append({QString::number(automation->runCount(14, tick, zone)) + u"回実行"_s,
                               tint(automation->runs.isEmpty() ? ThemeColor::TextTertiary : ThemeColor::TextSecondary),
                               false});
        facts.accessibleLabel = JobListRowText::automationAccessibleLabel(*automation);
    } else if (const JobListItem::Routine* routine = item.routine()) {
        // Asked for once, so the outcome and the run count below come from the same answer.
        const RoutineFacts runs = routineFacts(*routine);
        facts.countdown = JobListRowText::routineCountdown(*routine, tick, now, zone);
        facts.dot = facts.active ? tint(ThemeColor::Warn) : tint(ThemeColor::TextTertiary, 0.5);
        facts.dotHelp = JobListRowText::routineDotHelp(facts.active);
        facts.symbol = u"cloud"_sym;
        facts.symbolColor = ThemeColor::Warn;
        facts.chip = routine->scheduleDescription;
        facts.description = JobListRowText::routineDescription(*routine);
        facts.trailing.append({JobListRowText::claudeOutcomeSummary(runs.assessment),
                               tint(JobListRowText::claudeOutcomeColor(runs.assessment)), true});
        facts.trailing.append({QString::number(runs.runCount) + u"回"_s,
                               tint(runs.runCount > 0 ? ThemeColor::TextSecondary : ThemeColor::TextTertiary), false});
        facts.accessibleLabel = JobListRowText::routineAccessibleLabel(*routine);
    }
    return facts;
}

// The order of the list is the order of the buttons from left to right. Run stays in the list
// while its job is running, only disabled, so the bar keeps its width. A routine gets an empty
// list, and the delegate then leaves the countdown in place.
QList<JobListQuickAction> JobListContext::quickActions(const JobListItem& item) const
{
    using Id = JobListQuickAction::Id;
    QList<JobListQuickAction> actions;
    if (const CronJob* job = item.job()) {
        const bool running = m_root.jobStore().runningJobCounts().value(job->id) >= 1;
        actions.append({Id::Run, u"play.fill"_sym, JobListRowText::runHelp(running),
                        JobListRowText::runAccessibleName(job->name, running), !running});
        actions.append({Id::Edit, u"pencil"_sym, u"編集"_s, job->name + u"を編集"_s, true});
    } else if (const CodexAutomation* automation = item.automation()) {
        actions.append({Id::Detail, u"info.circle"_sym, u"詳細を表示"_s, automation->name + u"の詳細を表示"_s, true});
        actions.append({Id::Definition, u"square.and.pencil"_sym, definitionHelp(*automation),
                        automation->name + u"の定義を開く"_s, true});
        actions.append({Id::Folder, u"folder"_sym, u"オートメーションのフォルダを開く"_s,
                        automation->name + u"のフォルダを開く"_s, true});
        // Tested on each call, so the button is present only while the app is reported as
        // available.
        if (CodexAutomationActions::codexAppAvailable(m_workspace)) {
            actions.append({Id::Codex, u"arrow.up.forward.app"_sym, u"Codexで開く"_s,
                            automation->name + u"をCodexで開く"_s, true});
        }
    }
    return actions;
}

// The enabled flag is not looked at here; the delegate tests it before it calls. An id that does
// not belong to the item's kind has no effect, for example Folder on a job or Edit on an
// automation.
void JobListContext::perform(JobListQuickAction::Id action, const JobListItem& item)
{
    using Id = JobListQuickAction::Id;
    if (const CronJob* job = item.job()) {
        if (action == Id::Run) {
            // The runner owns the run from here: no context or completion ties it to a row that the next
            // change of the list rebuilds. A refusal shows nothing here.
            (void)m_root.jobStore().runJobManually(*job);
        } else if (action == Id::Edit) {
            m_root.setEditingJob(*job);
        }
        return;
    }
    // A routine ends here, since it has no hover actions.
    const CodexAutomation* automation = item.automation();
    if (!automation) {
        return;
    }
    switch (action) {
    case Id::Detail:
        m_root.openDetail(item.id());
        break;
    case Id::Definition:
        CodexAutomationActions::openDefinition(*automation, m_workspace);
        break;
    case Id::Folder:
        (void)m_workspace.openFolder(QFileInfo(automation->filePath).path());
        break;
    case Id::Codex:
        CodexAutomationActions::openInCodex(*automation, m_workspace);
        break;
    // These two belong to jobs, which have already returned above; naming them keeps the switch
    // complete over the ids.
    case Id::Run:
    case Id::Edit:
        break;
    }
}

// Builds a new menu on each call. Its texts and enabled states are those of that moment and do not
// follow a job that starts or ends while the menu is open.
QMenu* JobListContext::contextMenu(const JobListItem& item, QWidget* parent)
{
    auto* menu = new VelmoraMenu(parent);
    menu->setObjectName(u"jobListContextMenu"_s);
    if (const CronJob* job = item.job()) {
        addJobMenu(menu, *job);
    } else if (const CodexAutomation* automation = item.automation()) {
        addAutomationMenu(menu, *automation);
    } else if (const JobListItem::Routine* routine = item.routine()) {
        addRoutineMenu(menu, *routine);
    }
    return menu;
}

void JobListContext::addJobMenu(QMenu* menu, const CronJob& job)
{
    // The lambdas below hold this plain pointer, so the root must outlive the menu. The menu is
    // also the context object of the connections, so they end when it is deleted.
    MainWindowView* root = &m_root;
    const QString rowID = JobListItem::jobRowID(job.id);
    const bool running = root->jobStore().runningJobCounts().value(job.id) >= 1;
    QObject::connect(menu->addAction(u"詳細を表示"_s), &QAction::triggered, menu,
                     [root, rowID] { root->openDetail(rowID); });
    QAction* edit = menu->addAction(u"編集…"_s);
    // Bound on this entry only: a window-wide Ctrl+E would be one per row.
    edit->setShortcut(QKeySequence(PlatformWording::apply(u"⌘E"_s)));
    edit->setShortcutVisibleInContextMenu(true);
    QObject::connect(edit, &QAction::triggered, menu, [root, job] { root->setEditingJob(job); });
    QAction* run = menu->addAction(JobListRowText::runHelp(running));
    run->setEnabled(!running);
    QObject::connect(run, &QAction::triggered, menu, [root, job] { (void)root->jobStore().runJobManually(job); });
    menu->addSeparator();
    // The label and the record handed to the store come from the same copy of the job, so the
    // entry acts on the state the user was shown.
    QObject::connect(menu->addAction(job.isActive ? u"一時停止"_s : u"再開"_s), &QAction::triggered, menu,
                     [root, job] {
                         // A refused save leaves the row as it was; the row reports nothing.
                         (void)root->jobStore().toggleJob(job);
                     });
    menu->addSeparator();
    // Deleting goes through the root view, not straight to the job store as running and pausing
    // do.
    QObject::connect(VelmoraMenu::markDestructive(menu->addAction(u"削除"_s)), &QAction::triggered, menu,
                     [root, job] { root->deleteWithUndo(job); });
}

void JobListContext::addAutomationMenu(QMenu* menu, const CodexAutomation& automation)
{
    MainWindowView* root = &m_root;
    // Held by pointer like the root, so the workspace must outlive the menu as well, while the
    // automation is copied into each lambda.
    Workspace* workspace = &m_workspace;
    const QString rowID = JobListItem::automationRowID(automation.id);
    QObject::connect(menu->addAction(u"詳細を表示"_s), &QAction::triggered, menu,
                     [root, rowID] { root->openDetail(rowID); });
    QObject::connect(menu->addAction(automation.isActive() ? u"一時停止"_s : u"再開"_s), &QAction::triggered, menu,
                     [root, automation] {
                         // The store keeps a failure in its error; the row shows nothing.
                         if (CodexAutomationStore* store = root->automationStore()) {
                             // The store is looked up at the click, not when the menu is built;
                             // without one the entry does nothing.
                             store->toggleAutomation(automation);
                         }
                     });
    menu->addSeparator();
    QObject::connect(menu->addAction(u"定義を開く"_s), &QAction::triggered, menu,
                     [workspace, automation] { CodexAutomationActions::openDefinition(automation, *workspace); });
    QObject::connect(menu->addAction(PlatformWording::apply(u"Finderに表示"_s)), &QAction::triggered, menu,
                     [workspace, automation] { CodexAutomationActions::revealDefinition(automation, *workspace); });
    if (CodexAutomationActions::codexAppAvailable(m_workspace)) {
        QObject::connect(menu->addAction(u"Codexで開く"_s), &QAction::triggered, menu,
                         [workspace, automation] { CodexAutomationActions::openInCodex(automation, *workspace); });
    }
}

void JobListContext::addRoutineMenu(QMenu* menu, const JobListItem::Routine& routine)
{
    MainWindowView* root = &m_root;
    const QString rowID = JobListItem::routineRowID(routine.id);
    QObject::connect(menu->addAction(u"詳細を表示"_s), &QAction::triggered, menu,
                     [root, rowID] { root->openDetail(rowID); });
    // Only a web page is offered: another scheme would hand the desktop something it may run.
    const std::optional<QUrl> url = routineFacts(routine).latestRunURL;
    // Without such a page the entry is left out, not disabled. QUrl gives the scheme in lower
    // case, so this comparison also accepts one typed in capitals.
    if (url && url->scheme() == u"https"_s) {
        // This entry captures the context itself, which must therefore outlive the menu. The URL
        // is copied, so a later answer from the provider does not change the page that opens.
        QObject::connect(menu->addAction(u"最新の実行をClaudeで開く"_s), &QAction::triggered, menu,
                         [this, url = *url] { openRoutineRun(url); });
    }
    menu->addSeparator();
    QObject::connect(menu->addAction(u"Routine IDをコピー"_s), &QAction::triggered, menu,
                     [id = routine.id] { QGuiApplication::clipboard()->setText(id); });
}

void JobListContext::openRoutineRun(const QUrl& url)
{
    // The scheme is tested again because this method is public and can be given a URL that did not
    // come through the menu.
    if (url.isValid() && url.scheme() == u"https"_s) {
        (void)m_workspace.openUrl(url);
    }
}

} // namespace velmora
