/*
 * Shows ClaudeRoutineInspectorView over a real ClaudeRoutineStore whose API holds each request
 * open until the test answers it. The usual path is to put runs in the store, open the view, check
 * which session was requested, answer, wait for the store to finish loading and read the widgets
 * by object name. Loaded events stay cached in the store when the selection changes, and goal
 * overrides are written to the settings. Parts of the view are rebuilt when something changes, so
 * widgets are looked up again after a step and not kept.
 */
#include "services/settings/SettingsFile.h"
#include "support/RecordingWorkspace.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"
#include "ui/kit/AuroraBackground.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/routines/ClaudeRoutineInspectorView.h"
#include "ui/routines/ClaudeRoutineRunCard.h"

#include "../kit/FocusRingProbe.h"
#include "../kit/KitTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPromise>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using EventsResult = ClaudeRoutineResult<QList<ClaudeRoutineEvent>>;

/** Counts requests; each waits until the test answers it. */
class LatchedAPI final : public ClaudeRoutineAPI
{
public:
    // The promise is started but has no result, so the store sees a load in progress. It is held
    // by shared_ptr because QPromise can only be moved, while the pending list stores copyable
    // pairs.
    QFuture<EventsResult> getRunEvents(const ClaudeSessionID& session) override
    {
        auto promise = std::make_shared<QPromise<EventsResult>>();
        promise->start();
        pending.append({session, promise});
        requested.append(session.rawValue());
        return promise->future();
    }
    // Answers the oldest open request first. There must be one: takeFirst needs a list that is not
    // empty. The tests then wait for the store to take the result in.
    void answer(QList<ClaudeRoutineEvent> events)
    {
        auto [session, promise] = pending.takeFirst();
        promise->addResult(EventsResult(std::move(events)));
        promise->finish();
    }

    QList<std::pair<ClaudeSessionID, std::shared_ptr<QPromise<EventsResult>>>> pending;
    // Keeps every session ever asked for, in order and with repeats, while pending shrinks with
    // each answer. Checks on the number of loads rely on this.
    QStringList requested;
};

// Dereferences the parsed value unchecked, so the text has to be one that fromString accepts.
ClaudeSessionID sid(const char* text)
{
    return *ClaudeSessionID::fromString(QString::fromLatin1(text));
}

// The event that carries a run's final response. The text is read as UTF-8 because the tests pass
// Japanese; the ids elsewhere are plain Latin-1.
ClaudeRoutineEvent resultEvent(const char* response, bool isError = false)
{
    return {QStringLiteral("r"), QStringLiteral("result"), QStringLiteral("c"), 5, std::nullopt,
            JSONValue::object({{QStringLiteral("result"), JSONValue::string(QString::fromUtf8(response))},
                               {QStringLiteral("is_error"), JSONValue::boolean(isError)}})};
}

// Adds one to the tool error count but brings no final response, so a run with nothing else still
// lacks a result.
ClaudeRoutineEvent toolError()
{
    return {QStringLiteral("t"), QStringLiteral("tool_result"), QStringLiteral("c"), 1, std::nullopt,
            JSONValue::object({{QStringLiteral("is_error"), JSONValue::boolean(true)}})};
}

// The creation time stays a raw string, which lets a test pass one that is not a date at all.
ClaudeRoutineRun run(const char* id, const char* status, const char* created, std::optional<QString> url = std::nullopt)
{
    return {sid(id), QStringLiteral("title"), QString::fromLatin1(status), {}, QString::fromLatin1(created), {},
            std::move(url)};
}

// A routine with its definition filled in but no last run; tests reset or add the fields they are
// about.
ClaudeRoutine sampleRoutine()
{
    ClaudeRoutine routine{.id = *ClaudeRoutineID::fromString(QStringLiteral("trig_01nightly"))};
    routine.name = QStringLiteral("夜間トリアージ");
    routine.enabled = true;
    routine.cronExpression = QStringLiteral("0 3 * * *");
    routine.createdKind = QStringLiteral("schedule");
    routine.jobConfig.ccr.environmentID = QStringLiteral("env_42");
    routine.derivedState = ClaudeRoutineDerivedState{QStringLiteral("新しいIssueを分類して担当を付ける"), QStringLiteral("claude-sonnet"), {}};
    // Three connections, so the definition table ends in three connector rows.
    for (const char* name : {"Linear", "Slack", "Sentry"}) {
        routine.mcpConnections.append({QString::fromLatin1(name).toLower(), QString::fromLatin1(name), {}, {}, {}, {}});
    }
    return routine;
}

class RoutineInspectorTest : public test::KitTest
{
protected:
    // The caller owns the view. Held as a local of the test, it is destroyed before the fixture's
    // store and workspace, which it is built on.
    std::unique_ptr<ClaudeRoutineInspectorView> open(ClaudeRoutine routine)
    {
        auto view = std::make_unique<ClaudeRoutineInspectorView>(std::move(routine), QDateTime::currentDateTime(), zone, store,
                                                                 workspace, [this] { ++closed; });
        view->resize(560, 1200);
        view->show();
        return view;
    }

    template <typename T = QWidget>
    static QList<T*> all(const QWidget& view, const char* name)
    {
        return view.findChildren<T*>(QString::fromLatin1(name));
    }
    template <typename T = QWidget>
    static T* one(const QWidget& view, const char* name)
    {
        T* found = view.findChild<T*>(QString::fromLatin1(name));
        // A function that returns a value cannot use ASSERT, so a missing widget is reported by
        // name and null is returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    /** Rebuilt parts of the view go with deleteLater; drop them before looking. */
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Flushes first, as rows replaced by a rebuild would otherwise be counted along with the new
    // ones.
    static QList<QWidget*> rows(const QWidget& view)
    {
        flushDeletes();
        return all(view, "runRow");
    }
    // Gives an empty string unless exactly one text is present, so it can be polled while the card
    // is being rebuilt.
    static QString runText(const QWidget& view)
    {
        flushDeletes();
        const QList<VelmoraLabel*> labels = all<VelmoraLabel>(view, "runText");
        return labels.size() == 1 ? labels.first()->text() : QString();
    }
    // Reads the value label inside the named box, with the same empty result as runText when the
    // box is missing or doubled.
    static QString metric(const QWidget& view, const char* name)
    {
        flushDeletes();
        const QList<QWidget*> boxes = all(view, name);
        return boxes.size() == 1 ? boxes.first()->findChild<VelmoraLabel*>(QStringLiteral("metricValue"))->text() : QString();
    }
    // Both events go straight to the widget, so a row need not be within the visible part of the
    // view. By the release no button is held any more, hence NoButton as its state.
    static void click(QWidget* widget)
    {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
    // Triggers the action without opening the popup, which would wait for input. It returns right
    // after that, since the action may rebuild the card the button belongs to.
    static void triggerMenu(QToolButton* button, const QString& entry)
    {
        for (QAction* action : button->menu()->actions()) {
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << entry.toStdString();
    }

    // Declaration order is construction order: home is in place before the settings, and the store
    // is built from api and settings, so it has to follow both.
    test::TempHome home;
    SettingsFile settings;
    LatchedAPI api;
    ClaudeRoutineStore store{api, settings};
    test::RecordingWorkspace workspace;
    // Dates show in the zone handed in, whatever the process zone is.
    QTimeZone zone{"Asia/Tokyo"};
    // Counts the calls of the close callback that open() passes in.
    int closed = 0;
};

TEST_F(RoutineInspectorTest, RoutineWithoutRunsOrLastRunShowsItsDefinitionAndNothingToJudge)
{
    ClaudeRoutine routine = sampleRoutine();
    // The prompt and the model come from the derived state, so without it both show a dash.
    routine.derivedState.reset();
    routine.createdVia.reset();
    auto view = open(routine);

    EXPECT_EQ(one<VelmoraLabel>(*view, "routineState")->text(), QStringLiteral("有効"));
    EXPECT_TRUE(one(*view, "openInClaudeButton")->isHidden());
    EXPECT_FALSE(one(*view, "copyRoutineIdButton")->isHidden());
    EXPECT_EQ(one<VelmoraLabel>(*view, "historyCount")->text(), QStringLiteral("0件"));
    EXPECT_EQ(one<VelmoraLabel>(*view, "historyEmpty")->text(), QStringLiteral("セッションが作成された実行はありません。"));
    EXPECT_EQ(one<VelmoraLabel>(*view, "runCardEmpty")->text(), QStringLiteral("判定できる実行がありません。"));
    EXPECT_EQ(view->findChild<QToolButton*>(QStringLiteral("goalOverrideButton")), nullptr);
    // An empty prompt shows a dash and cannot be copied.
    EXPECT_EQ(one<VelmoraLabel>(*view, "promptText")->text(), QStringLiteral("—"));
    EXPECT_FALSE(one(*view, "promptCopyButton")->isEnabled());

    QMap<QString, QString> definition;
    QStringList names;
    for (QWidget* row : all(*view, "definitionRow")) {
        names.append(row->findChild<VelmoraLabel*>(QStringLiteral("definitionName"))->text());
        // The tooltip holds the full value, whereas the label's own text may be cut to fit.
        definition.insert(row->property("definitionLabel").toString(),
                          row->findChild<QLabel*>(QStringLiteral("definitionValue"))->toolTip());
    }
    // The two empty names at the end are the second and third connector: only the first row of the
    // group is titled.
    EXPECT_EQ(names, (QStringList{QStringLiteral("ID"), QStringLiteral("スケジュール"), QStringLiteral("次回実行"),
                                  QStringLiteral("モデル"), QStringLiteral("権限モード"), QStringLiteral("環境"),
                                  QStringLiteral("リポジトリ"), QStringLiteral("作成元"), QStringLiteral("CONNECTOR"),
                                  QString(), QString()}));
    // The cron expression is shown as stored and marked as UTC; it is not converted to the zone
    // handed to the view.
    EXPECT_EQ(definition.value(QStringLiteral("スケジュール")), QStringLiteral("UTC 0 3 * * *"));
    EXPECT_EQ(definition.value(QStringLiteral("次回実行")), QStringLiteral("—"));
    EXPECT_EQ(definition.value(QStringLiteral("モデル")), QStringLiteral("—"));
    // With createdVia unset, the row falls back to createdKind.
    EXPECT_EQ(definition.value(QStringLiteral("作成元")), QStringLiteral("schedule"));

    // No session: no load, and the tick does nothing.
    view->model().onRefreshTick();
    // The list has logged requests from the start, so this covers the opening of the view as well
    // as the tick.
    EXPECT_TRUE(api.requested.isEmpty());

    one<QAbstractButton>(*view, "copyRoutineIdButton")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("trig_01nightly"));
    one<QAbstractButton>(*view, "closeButton")->click();
    EXPECT_EQ(closed, 1);
}

// The environment id is 408 characters long and the repository address over 300, neither with a
// blank, so wrapping at words cannot help and the text has to be cut.
TEST_F(RoutineInspectorTest, LongValuesWithoutBlanksAreCutInTheMiddleWithinTwoLines)
{
    ClaudeRoutine routine = sampleRoutine();
    // Identifiers and addresses have no blanks to break at.
    const QString environment = QStringLiteral("env_") + QString(400, u'x') + QStringLiteral("_end");
    routine.jobConfig.ccr.environmentID = environment;
    routine.jobConfig.ccr.sessionContext.sources.append(
        {ClaudeGitRepository{QStringLiteral("https://github.com/example/") + QString(300, u'r')}});
    auto view = open(routine);
    view->resize(760, 900);
    // Where the text is cut depends on the label's width, and the cut text can change its height,
    // so the layout gets a few turns to settle before anything is measured.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }

    QMap<QString, QLabel*> values;
    for (QWidget* row : all(*view, "definitionRow")) {
        values.insert(row->property("definitionLabel").toString(), row->findChild<QLabel*>(QStringLiteral("definitionValue")));
    }
    for (const QString& key : {QStringLiteral("環境"), QStringLiteral("リポジトリ")}) {
        SCOPED_TRACE(key.toStdString());
        QLabel* value = values.value(key);
        ASSERT_NE(value, nullptr);
        const QString shown = value->text();
        EXPECT_LE(shown.count(u'\n'), 1) << "more than two lines";
        EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
        // The ellipsis must be inside the text: both the start and the end of an identifier stay
        // readable.
        EXPECT_FALSE(shown.startsWith(QStringLiteral("…")) || shown.endsWith(QStringLiteral("…")));
        // Each shown line fits the label, and the label fits the view.
        const QFontMetrics metrics(value->font());
        for (const QString& line : shown.split(u'\n')) {
            EXPECT_LE(metrics.horizontalAdvance(line), value->width()) << line.toStdString();
        }
        EXPECT_LE(value->mapTo(view.get(), QPoint(value->width(), 0)).x(), view->width());
        // A label lower than its lines would clip the second one even though the text itself was
        // cut correctly.
        EXPECT_GE(value->height(), metrics.lineSpacing() * (int(shown.count(u'\n')) + 1));
    }
    // Nothing is lost by the cut: the whole id is still in the tooltip.
    EXPECT_EQ(values.value(QStringLiteral("環境"))->toolTip(), environment);
    EXPECT_TRUE(values.value(QStringLiteral("環境"))->text().endsWith(QStringLiteral("_end")));
}

TEST_F(RoutineInspectorTest, LastRunSessionResolvesWithoutAHighlightedRow)
{
    ClaudeRoutine routine = sampleRoutine();
    // The store holds no runs for this routine, so the session to load can only come from its last
    // run.
    routine.lastRun = ClaudeRoutineLastRun{{}, {}, sid("cse_last"), QStringLiteral("FAILED")};
    auto view = open(routine);
    EXPECT_EQ(api.requested, QStringList{QStringLiteral("cse_last")});
    EXPECT_EQ(runText(*view), QStringLiteral("ログを取得中…"));
    // The summary is already there from what is cached (nothing yet), above the loading row.
    EXPECT_EQ(metric(*view, "technicalMetric"), QStringLiteral("失敗"));
    // The FAILED status is enough for both verdicts; they do not wait for the events.
    EXPECT_EQ(metric(*view, "goalMetric"), QStringLiteral("未達"));
    // No url is known for this run, so there is no page to open.
    EXPECT_TRUE(one(*view, "openInClaudeButton")->isHidden());
    // An empty list of events is a valid answer, yet it is worded as a log that could not be had,
    // unlike a log that only lacks a final response.
    api.answer({});
    ASSERT_TRUE(test::waitUntil([&] { return runText(*view) == QStringLiteral("この実行のログを取得できていません。"); }));

    // A last run without a session counts as none.
    ClaudeRoutine noSession = sampleRoutine();
    noSession.lastRun = ClaudeRoutineLastRun{{}, {}, {}, QStringLiteral("FAILED")};
    auto second = open(noSession);
    EXPECT_EQ(one<VelmoraLabel>(*second, "runCardEmpty")->text(), QStringLiteral("判定できる実行がありません。"));
    // Still the one request of the first view: opening the second asked for nothing.
    EXPECT_EQ(api.requested.size(), 1);
}

TEST_F(RoutineInspectorTest, SelectionOnShowRowsAndTheFourRunTexts)
{
    const ClaudeRoutine routine = sampleRoutine();
    // Each run covers a different case: an https page with a UTC time, a file address with an
    // unreadable time, and no address with a time that has its own offset and milliseconds.
    store.setRuns(routine.id, {run("cse_a", "completed", "2026-03-01T09:15:00Z", QStringLiteral("https://claude.ai/code/a")),
                               run("cse_b", "ACTIVE", "not a date", QStringLiteral("file:///etc/passwd")),
                               run("cse_c", "failed", "2026-03-01T07:00:00.250+09:00")});
    auto view = open(routine);
    EXPECT_EQ(one<VelmoraLabel>(*view, "historyCount")->text(), QStringLiteral("3件"));
    ASSERT_EQ(rows(*view).size(), 3);
    EXPECT_TRUE(rows(*view).at(0)->property("selected").toBool());
    // 09:15 UTC is 18:15 in Tokyo, nine hours ahead. The unreadable time is shown as it came, and
    // 07:00 at +09:00 is already Tokyo time.
    EXPECT_EQ(rows(*view).at(0)->findChild<VelmoraLabel*>(QStringLiteral("runTime"))->text(), QStringLiteral("2026-03-01 18:15"));
    EXPECT_EQ(rows(*view).at(1)->findChild<VelmoraLabel*>(QStringLiteral("runTime"))->text(), QStringLiteral("not a date"));
    EXPECT_EQ(rows(*view).at(2)->findChild<VelmoraLabel*>(QStringLiteral("runTime"))->text(), QStringLiteral("2026-03-01 07:00"));
    // Only the selected run is loaded; the other two wait until they are picked.
    EXPECT_EQ(api.requested, QStringList{QStringLiteral("cse_a")});
    EXPECT_EQ(runText(*view), QStringLiteral("ログを取得中…"));
    EXPECT_FALSE(one(*view, "openInClaudeButton")->isHidden());

    // Events without a final response.
    api.answer({toolError(), toolError()});
    // Tool errors alone leave the card without a response, which is a different text from the one
    // for an empty log.
    ASSERT_TRUE(test::waitUntil([&] { return runText(*view) == QStringLiteral("最終応答の本文はありません。"); }));
    EXPECT_EQ(metric(*view, "toolErrorMetric"), QStringLiteral("2件"));
    // A run's own status is not judged: only the routine's last run lends its status.
    EXPECT_EQ(metric(*view, "technicalMetric"), QStringLiteral("判定中"));

    // Picking another row loads that session; its response shows.
    click(rows(*view).at(2));
    EXPECT_EQ(api.requested.last(), QStringLiteral("cse_c"));
    api.answer({resultEvent("すべて完了しました。")});
    ASSERT_TRUE(test::waitUntil([&] { return runText(*view) == QStringLiteral("すべて完了しました。"); }));
    EXPECT_TRUE(rows(*view).at(2)->property("selected").toBool());
    EXPECT_TRUE(one(*view, "openInClaudeButton")->isHidden()); // no url
    // The count belongs to the newly picked session; the two errors of the first one must not
    // linger.
    EXPECT_EQ(metric(*view, "toolErrorMetric"), QStringLiteral("0件"));

    // Showing again selects the first run whatever was picked; its events are cached, so nothing loads.
    view->hide();
    view->show();
    EXPECT_TRUE(rows(*view).at(0)->property("selected").toBool());
    // The two requests are cse_a and cse_c. Selecting cse_a again adds no third.
    EXPECT_EQ(api.requested.size(), 2);
}

TEST_F(RoutineInspectorTest, TickReloadsActiveRunsAndRunsWithoutResultOnly)
{
    const ClaudeRoutine routine = sampleRoutine();
    // One run for each rule of the tick: finished with a result, active, and finished without a
    // result. The odd capitals of the second check that the status is compared regardless of case.
    store.setRuns(routine.id, {run("cse_done", "completed", "2026-03-01T09:15:00Z"),
                               run("cse_live", "AcTiVe", "2026-03-01T09:15:00Z"),
                               run("cse_open", "completed", "2026-03-01T09:15:00Z")});
    auto view = open(routine);
    // Every 10 seconds in real use. The test does not wait for the timer but calls the tick
    // itself.
    EXPECT_EQ(view->refreshTimer()->interval(), 10000);
    EXPECT_TRUE(view->refreshTimer()->isActive());
    api.answer({resultEvent("done")});
    ASSERT_TRUE(test::waitUntil([&] { return store.loadingSessions().isEmpty(); }));

    // A finished run with a result is left alone.
    view->model().onRefreshTick();
    EXPECT_EQ(api.requested.size(), 1);

    // An active run reloads with force on every tick, even with a result; never twice at once.
    click(rows(*view).at(1));
    api.answer({resultEvent("partial")});
    ASSERT_TRUE(test::waitUntil([&] { return store.loadingSessions().isEmpty(); }));
    view->model().onRefreshTick();
    view->model().onRefreshTick();
    // The second cse_live comes from the first tick. The other tick found that load still open and
    // added nothing.
    EXPECT_EQ(api.requested, (QStringList{QStringLiteral("cse_done"), QStringLiteral("cse_live"), QStringLiteral("cse_live")}));
    // The partial response is cached, but while the reload runs the loading text takes its place.
    EXPECT_EQ(runText(*view), QStringLiteral("ログを取得中…"));
    api.answer({resultEvent("later")});
    ASSERT_TRUE(test::waitUntil([&] { return store.loadingSessions().isEmpty(); }));

    // A finished run without a result keeps being asked for one.
    click(rows(*view).at(2));
    api.answer({toolError()});
    ASSERT_TRUE(test::waitUntil([&] { return store.loadingSessions().isEmpty(); }));
    view->model().onRefreshTick();
    // Skips the three requests checked before; of the remaining two, one is from the click and one
    // from the tick.
    EXPECT_EQ(api.requested.mid(3), (QStringList{QStringLiteral("cse_open"), QStringLiteral("cse_open")}));
    // The tick's load outlives the view.
    view.reset();
    api.answer({resultEvent("arrived")});
    ASSERT_TRUE(test::waitUntil([&] { return store.loadingSessions().isEmpty(); }));
    // One event and not two: the answer replaces the tool error loaded earlier instead of being
    // added to it.
    EXPECT_EQ(store.eventsBySession().value(sid("cse_open")).size(), 1);
}

TEST_F(RoutineInspectorTest, OverrideChangesCardAndRowAndPersists)
{
    const ClaudeRoutine routine = sampleRoutine();
    store.setRuns(routine.id, {run("cse_a", "completed", "2026-03-01T09:15:00Z")});
    auto view = open(routine);
    api.answer({resultEvent("権限がありません")});
    // The run is completed and its result is not flagged as an error, yet the goal counts as
    // missed: the wording of the response, a missing permission, decides here.
    ASSERT_TRUE(test::waitUntil([&] { return metric(*view, "goalMetric") == QStringLiteral("未達"); }));
    // Looks the badge up on each call, because a new verdict rebuilds the row and a kept pointer
    // would go stale.
    const auto goalBadge = [&] { return rows(*view).at(0)->findChild<VelmoraBadge*>(QStringLiteral("runGoalBadge")); };
    EXPECT_EQ(goalBadge()->text(), QStringLiteral("未達"));

    auto* button = view->findChild<ClaudeRoutineRunCard*>()->overrideButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("判定を変更"));
    // InstantPopup opens the menu on a plain press; the button has no action of its own.
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    QStringList entries;
    for (QAction* action : button->menu()->actions()) {
        entries.append(action->text());
    }
    EXPECT_EQ(entries, (QStringList{QStringLiteral("達成"), QStringLiteral("未達"), QStringLiteral("自動判定に戻す")}));

    triggerMenu(button, QStringLiteral("達成"));
    // No waiting here: an override shows in the card and the row by the time the action returns.
    EXPECT_EQ(metric(*view, "goalMetric"), QStringLiteral("達成"));
    EXPECT_EQ(goalBadge()->text(), QStringLiteral("達成"));
    EXPECT_EQ(goalBadge()->role(), ThemeColor::Success);
    // The key ends in the session id, so an override belongs to a single run and not to the whole
    // routine.
    EXPECT_EQ(settings.stringValue(QStringLiteral("claudeRoutine.goalOverride.cse_a")), QStringLiteral("met"));

    // The first choice rebuilt the card, so the button is fetched again instead of reusing the
    // earlier pointer.
    triggerMenu(view->findChild<ClaudeRoutineRunCard*>()->overrideButton(), QStringLiteral("自動判定に戻す"));
    EXPECT_EQ(metric(*view, "goalMetric"), QStringLiteral("未達"));
    // Going back to the automatic verdict removes the key; no value of its own is stored for it.
    EXPECT_FALSE(settings.value(QStringLiteral("claudeRoutine.goalOverride.cse_a")).has_value());
}

TEST_F(RoutineInspectorTest, OnlyHttpsRunPagesAreOpened)
{
    const ClaudeRoutine routine = sampleRoutine();
    // The other two addresses are well formed but use the file and javascript schemes, which must
    // not reach the workspace.
    store.setRuns(routine.id, {run("cse_a", "completed", "2026-03-01T09:15:00Z", QStringLiteral("https://claude.ai/code/a")),
                               run("cse_b", "completed", "2026-03-01T09:15:00Z", QStringLiteral("file:///etc/passwd")),
                               run("cse_c", "completed", "2026-03-01T09:15:00Z", QStringLiteral("javascript:alert(1)"))});
    auto view = open(routine);
    one<QAbstractButton>(*view, "openInClaudeButton")->click();
    EXPECT_EQ(workspace.openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://claude.ai/code/a"))});

    const auto menuEntries = [&](int row) {
        QStringList entries;
        for (QAction* action : rows(*view).at(row)->findChild<QMenu*>(QStringLiteral("runMenu"))->actions()) {
            entries.append(action->text());
        }
        return entries;
    };
    // Only the run with the https address offers to open it. Copying the session id is offered
    // either way.
    EXPECT_EQ(menuEntries(0), (QStringList{QStringLiteral("Claudeで開く"), QStringLiteral("Session IDをコピー")}));
    EXPECT_EQ(menuEntries(1), QStringList{QStringLiteral("Session IDをコピー")});
    click(rows(*view).at(1));
    EXPECT_TRUE(one(*view, "openInClaudeButton")->isHidden());
    // The last entry is the copy action. It acts on the run whose menu it is, although the second
    // row is the selected one.
    rows(*view).at(2)->findChild<QMenu*>(QStringLiteral("runMenu"))->actions().constLast()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("cse_c"));
    // Still the single page opened by the first click.
    EXPECT_EQ(workspace.openedUrls.size(), 1);
}

TEST_F(RoutineInspectorTest, EveryTabStopShowsItsFocusInBothAppearances)
{
    const ClaudeRoutine routine = sampleRoutine();
    store.setRuns(routine.id, {run("cse_a", "completed", "2026-03-01T09:15:00Z", QStringLiteral("https://claude.ai/code/a")),
                               run("cse_b", "failed", "2026-02-28T09:15:00Z")});
    auto view = open(routine);
    api.answer({resultEvent("完了しました。")});
    ASSERT_TRUE(test::waitUntil([&] { return store.loadingSessions().isEmpty(); }));
    // Widgets replaced when the answer arrived must be gone, or the walk could count them among
    // the stops.
    flushDeletes();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        setMode(mode);
        const QList<test::ShownStop> stops = test::walkShownStops(*view, *one(*view, "closeButton"));
        // A lower bound, so that a walk which finds too little cannot pass as having no hidden
        // focus.
        EXPECT_GE(stops.size(), 4);
        const QString hidden = test::hiddenStops(stops);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.toStdString();
    }
}

TEST_F(RoutineInspectorTest, AVerdictChosenFromTheKeyboardLeavesTheFocusOnTheRebuiltButton)
{
    const ClaudeRoutine routine = sampleRoutine();
    store.setRuns(routine.id, {run("cse_a", "completed", "2026-03-01T09:15:00Z")});
    auto view = open(routine);
    api.answer({resultEvent("権限がありません")});
    ASSERT_TRUE(test::waitUntil([&] { return metric(*view, "goalMetric") == QStringLiteral("未達"); }));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QToolButton* button = view->findChild<ClaudeRoutineRunCard*>()->overrideButton();
    // The focus must be on the button beforehand; only then is there a focus for the rebuild to
    // carry over.
    button->setFocus(Qt::TabFocusReason);

    triggerMenu(button, QStringLiteral("達成"));
    ASSERT_EQ(metric(*view, "goalMetric"), QStringLiteral("達成"));
    QToolButton* rebuilt = view->findChild<ClaudeRoutineRunCard*>()->overrideButton();
    // Only the address is compared. The old button must not be touched any more, as metric() has
    // just flushed the pending deletes.
    EXPECT_NE(rebuilt, button);
    EXPECT_TRUE(rebuilt->hasFocus()) << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                                                      : "none");
    // The rebuilt card keeps its place in the reading order.
    flushDeletes();
    // An empty string means that no fault was found in the order, starting at the close button.
    EXPECT_EQ(test::readingOrderFaults(*view, *one(*view, "closeButton"), view->findChild<QScrollArea*>()), QString());
}

TEST_F(RoutineInspectorTest, RendersInLightAndDark)
{
    // The images go below the build directory if the variable is set, else below the temporary
    // one, and stay there to be looked at.
    const QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/ui-renders");
    ASSERT_TRUE(QDir().mkpath(dir));
    ClaudeRoutine routine = sampleRoutine();
    routine.nextRunAt = QStringLiteral("2026-03-02T03:00:00Z");
    routine.createdVia = QStringLiteral("web");
    routine.jobConfig.ccr.sessionContext.sources.append(
        {ClaudeGitRepository{QStringLiteral("https://github.com/example/a-repository-with-a-rather-long-name-that-"
                                            "needs-to-be-cut-in-the-middle-after-two-lines-of-text")}});
    store.setRuns(routine.id, {run("cse_01abc", "completed", "2026-03-01T09:15:00Z", QStringLiteral("https://claude.ai/code/a")),
                               run("cse_02def", "failed", "2026-02-28T09:15:00Z")});
    // Set before the view exists and on the run that is not selected, so the render also shows a
    // failed run with its goal marked as met.
    store.setGoalOverride(ClaudeGoalOutcome::Met, sid("cse_02def"));
    AuroraBackground background;
    background.resize(560, 1240);
    auto* layout = new QVBoxLayout(&background);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding it to the layout makes background its parent, which deletes it. As a local,
    // background goes before the fixture's store and workspace.
    auto* view = new ClaudeRoutineInspectorView(routine, QDateTime::currentDateTime(), zone, store, workspace, [] {});
    layout->addWidget(view);
    background.show();
    api.answer({toolError(), resultEvent("3件のIssueを分類し、担当者を割り当てました。1件は情報不足のため保留にしています。")});
    ASSERT_TRUE(test::waitUntil([&] { return store.loadingSessions().isEmpty(); }));
    // Rebuilt rows and cards show on the next turn of the loop.
    QCoreApplication::processEvents();
    QList<int> corners;
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        setMode(mode);
        const QImage image = background.grab().toImage();
        EXPECT_TRUE(image.save(dir + QStringLiteral("/routine-inspector-")
                               + (mode == AppearanceMode::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
                               + QStringLiteral(".png")));
        // Samples a point just inside the bottom right corner. Lightness runs from 0 for black to
        // 255 for white.
        corners.append(QColor(image.pixel(image.width() - 3, image.height() - 3)).lightness());
    }
    // The surfaces follow the appearance: the dark render is clearly darker.
    ASSERT_EQ(corners.size(), 2);
    // The loop renders light first, so index 0 is light and index 1 dark. The margin of 60 rules
    // out a theme switch that changes little more than the text.
    EXPECT_GT(corners.at(0), corners.at(1) + 60);
}

} // namespace
} // namespace velmora
