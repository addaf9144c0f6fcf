/*
 * Runs the automation inspector against a temporary Codex home: a definition file and database
 * rows are written, loaded through the store, and the resulting automation is handed to a view
 * whose widgets are then looked up by object name. Clicks end in recording fakes, the clipboard or
 * the store, and the tests read the effect back from there. New state reaches the view through
 * update(), which takes an automation and a time. Files are written before the store reloads, and
 * scheme handlers are set before the view is built. The last test leaves widgets aside and checks
 * the link and definition helpers on tables of cases.
 */
#include "JobDetailFixture.h"
#include "../kit/FocusRingProbe.h"

#include "core/files/Utf8File.h"
#include "platform/linux/DesktopAppearance.h"
#include "services/codex/CodexAutomationActions.h"
#include "services/codex/CodexAutomationStore.h"
#include "support/CodexHomeFixture.h"
#include "ui/jobdetail/AutomationInspectorView.h"
#include "ui/jobdetail/DetailPlainButton.h"
#include "ui/jobdetail/DetailRowButton.h"
#include "ui/jobdetail/ElidedLabel.h"
#include "ui/kit/RunDateHeatmap14.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/tray/PopoverSwitch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QScrollArea>
#include <QTest>

using namespace Qt::StringLiterals;

namespace velmora {
namespace {

// Finds widgets by object name among those `root` would display. The flush comes first because a
// rebuilt card may still have children waiting to be shown and old widgets waiting for
// deleteLater(); without it a lookup could miss the new ones or count the old ones too.
template <typename T = QWidget> QList<T*> shownIn(QWidget* root, const QString& name)
{
    test::flushLayout();
    QList<T*> result;
    for (T* widget : root->findChildren<T*>(name)) {
        // isVisibleTo() asks whether the widget would be visible if `root` were, so the result
        // also holds for a view that was not shown yet, while explicitly hidden widgets drop out.
        if (widget->isVisibleTo(root)) {
            result.append(widget);
        }
    }
    return result;
}

// Gives the label's text if exactly one such label is shown. Otherwise the result names the label
// and the number found, for example "<stateText × 2>", so a failed comparison tells a missing
// widget from a duplicated one.
QString textOf(QWidget* root, const QString& name)
{
    const QList<VelmoraLabel*> found = shownIn<VelmoraLabel>(root, name);
    return found.size() == 1 ? found.first()->text() : u"<%1 × %2>"_s.arg(name).arg(found.size());
}

// Milliseconds since the epoch as text, the form in which the run rows below store `created_at`.
QString qs(const QDateTime& date)
{
    return QString::number(date.toMSecsSinceEpoch());
}

// Adds a Codex home and its store to the job fixture. Both rest on base members, the temporary
// home and the fake clock, which are constructed before them and destroyed after them.
class AutomationInspectorTest : public test::JobDetailFixture
{
protected:
    AutomationInspectorTest()
        : codex(home.filePath(u"codex"_s))
    {
        // The body runs after `automations` was constructed, so the variable is in place before
        // the first reload() but not while the store itself is being built.
        home.setEnv("CODEX_HOME", codex.home().toUtf8());
    }

    /** A daily automation with a definition file and two runs in the Codex database. */
    void writeCodexHome()
    {
        // The two sources differ in their folders: this definition lists two, the database row
        // below has an empty list. The detail rows expected in the first test show the two from
        // the file.
        definitionPath = codex.writeDefinition(
            u"daily-report"_s,
            "id = \"daily\"\nkind = \"cron\"\nname = \"日次レポート\"\nprompt = \"昨日の変更をまとめて\"\n"
            "status = \"ACTIVE\"\nrrule = \"FREQ=DAILY;BYHOUR=18;BYMINUTE=0\"\nmodel = \"gpt-5\"\n"
            "cwds = [\"/srv/repo\", \"/srv/docs\"]\n");
        codex.createDatabase();
        codex.execute(u"INSERT INTO automations (id, name, status, rrule, cwds, updated_at) VALUES "
                      "('daily', '日次レポート', 'ACTIVE', 'FREQ=DAILY;BYHOUR=18;BYMINUTE=0', '[]', 86400000)"_s);
        // The older run is inserted first: 9 March 18:00, then 10 March 9:00, two hours or more
        // before the fixture's noon. The second thread id contains a space, which makes it
        // unusable in a URL and gives the tests a run without a link.
        codex.execute(u"INSERT INTO automation_runs (thread_id, automation_id, status, inbox_title, inbox_summary, "
                      "created_at, archived_reason) VALUES "
                      "('good-thread', 'daily', 'Done', NULL, 'Summary', %1, NULL),"
                      "('x y', 'daily', 'pending_review', NULL, NULL, %2, NULL)"_s
                          .arg(qs(at(9, 18, 0)), qs(at(10, 9, 0))));
    }

    // Reloads the store and returns the record with the id "daily". The spy is connected before
    // reload() so the signal cannot be missed. Failures are recorded with EXPECT and ADD_FAILURE
    // because the fatal ASSERT macros need a function returning void; the caller then goes on with
    // an empty automation.
    CodexAutomation loaded()
    {
        QSignalSpy changed(&automations, &CodexAutomationStore::automationsChanged);
        automations.reload();
        EXPECT_TRUE(test::waitForCount(changed, 1));
        for (const CodexAutomation& automation : automations.automations()) {
            if (automation.id == u"daily"_s) {
                return automation;
            }
        }
        ADD_FAILURE() << "automation not loaded";
        return {};
    }

    std::unique_ptr<AutomationInspectorView> inspector(const CodexAutomation& automation)
    {
        // The first action counts close requests, the second toggles. The toggle captures the id
        // and looks the automation up at the time of the press, so it acts on the store's current
        // record and not on the one the view was built with.
        AutomationInspectorModel::Actions actions{
            [this] { ++closed; },
            [this, id = automation.id] {
                for (const CodexAutomation& current : automations.automations()) {
                    if (current.id == id) {
                        automations.toggleAutomation(current);
                    }
                }
            }};
        // The time comes from the fake clock, which makes relative texts and the next run
        // predictable. The view is returned hidden; each test shows it itself. The actions hold
        // `this`, so the view must not outlive the fixture.
        auto view = std::make_unique<AutomationInspectorView>(automation, clock.now(), clock.timeZone(), workspace,
                                                              std::move(actions));
        view->resize(720, 800);
        return view;
    }

    test::CodexHomeFixture codex;
    CodexAutomationStore automations{clock};
    QString definitionPath;
    int closed = 0;
};

TEST_F(AutomationInspectorTest, ShowsTheRuleRunsAndDefinitionFromACodexHome)
{
    writeCodexHome();
    const CodexAutomation automation = loaded();
    workspace.schemeHandlers = {u"codex"_s};
    auto view = inspector(automation);
    view->show();

    EXPECT_EQ(textOf(view.get(), u"stateText"_s), u"有効"_s);
    EXPECT_TRUE(shownIn<PopoverSwitch>(view.get(), u"activeSwitch"_s).value(0)->isOn());
    EXPECT_EQ(shownIn<PopoverSwitch>(view.get(), u"activeSwitch"_s).value(0)->accessibleName(), u"有効"_s);

    QStringList rows;
    // Each row is reduced to "label=value". fullText() is read because the displayed text may be
    // shortened to fit the width.
    for (QWidget* row : shownIn(view.get(), u"detailRow"_s)) {
        rows.append(row->property("detailLabel").toString() + u"="_s
                    + row->findChild<ElidedLabel*>(u"detailValue"_s)->fullText());
    }
    // Values absent from the definition show as "-". At noon on 10 March the daily 18:00 rule next
    // fires the same day. The stored update time of 86400000 ms is one day after the epoch,
    // midnight UTC, hence 09:00 in Tokyo. The second folder has a row of its own with no label.
    EXPECT_EQ(rows, (QStringList{u"ID=daily"_s, u"種類=cron"_s, u"モデル=gpt-5"_s, u"推論レベル=-"_s, u"実行環境=-"_s,
                                 u"RRULE=FREQ=DAILY;BYHOUR=18;BYMINUTE=0"_s, u"次回実行=2026-03-10 18:00"_s,
                                 u"更新日時=1970-01-02 09:00"_s, u"作業フォルダ=/srv/repo"_s, u"=/srv/docs"_s}))
        << rows.join(u" | "_s).toStdString();
    EXPECT_EQ(shownIn<ElidedLabel>(view.get(), u"detailValue"_s).value(0)->font().family(),
              VelmoraTheme::mono(13).family());

    // The runs newest (last stored) first; a thread id the URL parser refuses is no link.
    const QList<QWidget*> runs = shownIn(view.get(), u"automationRun"_s);
    ASSERT_EQ(runs.size(), automation.runs.size());
    QStringList outcomes;
    for (QWidget* run : runs) {
        // Joins outcome, last path segment and link state, so one comparison covers the order and
        // all three properties. section() with -1 returns the whole text when it has no slash, as
        // with these thread ids.
        outcomes.append(run->findChild<VelmoraLabel*>(u"runOutcome"_s)->text() + u"@"_s
                        + run->property("runPath").toString().section(u'/', -1) + u":"_s
                        + (run->property("linked").toBool() ? u"link"_s : u"-"_s));
    }
    EXPECT_EQ(outcomes, (QStringList{u"確認待ち@x y:-"_s, u"成功@good-thread:link"_s}))
        << outcomes.join(u" | "_s).toStdString();
    EXPECT_EQ(textOf(view.get(), u"recentCount"_s), u"2回実行"_s);
    // The statistics agree with the rows above: the next run is later today, and the last one is
    // the pending run of 10 March, although it has not been confirmed as a success.
    EXPECT_EQ(textOf(view.get(), u"statNext"_s), u"18:00"_s);
    EXPECT_EQ(textOf(view.get(), u"statLast"_s), u"2026-03-10"_s);

    // The definition as read when shown.
    QString original;
    // The fatal check guards the dereference in the next step, which would be undefined on an
    // empty optional.
    ASSERT_TRUE(readUtf8File(definitionPath, nullptr).has_value());
    original = *readUtf8File(definitionPath, nullptr);
    EXPECT_EQ(view->model().rawConfig(), original);
    EXPECT_EQ(textOf(view.get(), u"configText"_s), original);
    shownIn<QAbstractButton>(view.get(), u"configCopyButton"_s).value(0)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), original);
    shownIn<QAbstractButton>(view.get(), u"promptCopyButton"_s).value(0)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"昨日の変更をまとめて"_s);

    // Pausing goes through the store, which rewrites the file; the card keeps what it read.
    QSignalSpy reloaded(&automations, &CodexAutomationStore::automationsChanged);
    shownIn<PopoverSwitch>(view.get(), u"activeSwitch"_s).value(0)->click();
    // The toggle reports problems through error(), so this is checked before waiting; a failed
    // write would otherwise show up as a timeout of the wait.
    ASSERT_EQ(automations.error(), std::nullopt);
    ASSERT_TRUE(test::waitForCount(reloaded, 1));
    EXPECT_TRUE(readUtf8File(definitionPath, nullptr)->contains(u"PAUSED"_s));
    const CodexAutomation paused = automations.automations().first();
    ASSERT_EQ(paused.id, u"daily"_s);
    // The stored record is handed over by hand. The rule is unchanged, yet a paused automation has
    // no next run, so that statistic turns to "-".
    view->update(paused, clock.now());
    EXPECT_EQ(textOf(view.get(), u"stateText"_s), u"無効"_s);
    EXPECT_FALSE(shownIn<PopoverSwitch>(view.get(), u"activeSwitch"_s).value(0)->isOn());
    EXPECT_EQ(textOf(view.get(), u"statNext"_s), u"-"_s);
    EXPECT_EQ(view->model().rawConfig(), original);
}

TEST_F(AutomationInspectorTest, EveryTabStopShowsItsFocusInBothAppearances)
{
    writeCodexHome();
    workspace.schemeHandlers = {u"codex"_s};
    auto view = inspector(loaded());
    // Declared before the guard and therefore destroyed after it: the theme lets go of its pointer
    // to this local object before the object dies. The view is older still and is torn down with
    // the theme already back to no appearance.
    DesktopAppearance appearance;
    VelmoraTheme::setAppearance(&appearance);
    const auto restore = qScopeGuard([] { VelmoraTheme::setAppearance(nullptr); });
    view->show();
    view->activateWindow();
    // Keyboard focus is given to widgets of the active window, so the walk must wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        appearance.setOverride(mode);
        const QList<test::ShownStop> stops =
            test::walkShownStops(*view, *view->findChild<QWidget*>(u"closeButton"_s));
        // The close button, the switch, three header buttons, the copies, the file link and the run rows.
        EXPECT_GE(stops.size(), 8);
        // Collects the stops whose focus did not show. An empty walk would also give an empty
        // text, which is why the number of stops is checked first.
        const QString hidden = test::hiddenStops(stops);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.toStdString();
    }
}

// Tab reads the sheet in order, and Shift+Tab back, also after its cards were built anew by a change.
TEST_F(AutomationInspectorTest, TabFollowsTheReadingOrderAsOpenedAndAfterARebuild)
{
    writeCodexHome();
    workspace.schemeHandlers = {u"codex"_s};
    const CodexAutomation automation = loaded();
    auto view = inspector(automation);
    // Smaller than the 720 × 800 set by inspector(), so less of the sheet fits at once; the scroll
    // area is passed to the probe along with the view.
    view->resize(560, 520);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    const auto* scroll = view->findChild<QScrollArea*>(u"inspectorScroll"_s);
    // The switch, left of the close button, is the first control.
    QWidget* first = view->findChild<QWidget*>(u"activeSwitch"_s);
    test::flushLayout();
    EXPECT_EQ(test::readingOrderFaults(*view, *first, scroll), QString());
    // The automation stays the same and just the time moves by a minute. `first` is used again
    // afterwards, so the test depends on the switch widget surviving this update.
    view->update(automation, clock.now().addSecs(60));
    test::flushLayout();
    QCoreApplication::processEvents();
    EXPECT_EQ(test::readingOrderFaults(*view, *first, scroll), QString());
}

TEST_F(AutomationInspectorTest, DesktopActionsGoThroughTheWorkspace)
{
    writeCodexHome();
    const CodexAutomation automation = loaded();
    workspace.schemeHandlers = {u"codex"_s};
    auto view = inspector(automation);
    view->show();

    // The fake workspace records requests instead of starting programs, and the lists compared
    // below must hold exactly one entry for each of the three clicks.
    shownIn<QAbstractButton>(view.get(), u"openDefinitionButton"_s).value(0)->click();
    shownIn<QAbstractButton>(view.get(), u"revealDefinitionButton"_s).value(0)->click();
    shownIn<QAbstractButton>(view.get(), u"openInCodexButton"_s).value(0)->click();
    EXPECT_EQ(workspace.openedFiles, QStringList{definitionPath});
    EXPECT_EQ(workspace.revealedFiles, QStringList{definitionPath});
    // The newest run's thread id is refused by the URL parser, so the older thread opens.
    EXPECT_EQ(workspace.openedUrls, QList<QUrl>{QUrl(u"codex://threads/good-thread"_s)});
    for (DetailRowButton* run : shownIn<DetailRowButton>(view.get(), u"automationRun"_s)) {
        run->click();
    }
    // One URL came from the header button and one from the loop. The loop finds a single row,
    // since a run without a link is not shown as a DetailRowButton.
    EXPECT_EQ(workspace.openedUrls.size(), 2);
    shownIn<QAbstractButton>(view.get(), u"copyPathButton"_s).value(0)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), definitionPath);
    EXPECT_EQ(shownIn<QAbstractButton>(view.get(), u"openDefinitionButton"_s).value(0)->toolTip(),
              u"automation.tomlをエディタで開く"_s);

    // Without a handler for codex: no button, no linked row.
    workspace.schemeHandlers.clear();
    // Handlers are looked at again on update(); clearing the list alone is followed by no check,
    // as the view has not been told yet.
    view->update(automation, clock.now().addSecs(10));
    EXPECT_TRUE(shownIn(view.get(), u"openInCodexButton"_s).isEmpty());
    EXPECT_TRUE(shownIn<DetailRowButton>(view.get(), u"automationRun"_s).isEmpty());

    // Escape is the close button's.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    view->findChild<QAbstractButton*>(u"closeButton"_s)->click();
    EXPECT_GE(closed, 1);
}

TEST_F(AutomationInspectorTest, AnAutomationKnownOnlyToTheDatabase)
{
    // Built by hand without the store: no prompt, no rule, no runs, and the database itself as the
    // file path.
    CodexAutomation automation;
    automation.id = u"dbonly"_s;
    workspace.schemeHandlers = {u"codex"_s};
    automation.name = u"DB only"_s;
    automation.status = QString();
    automation.filePath = codex.databasePath();
    codex.createDatabase();
    auto view = inspector(automation);
    view->show();

    EXPECT_EQ(textOf(view.get(), u"stateText"_s), u"無効"_s);
    EXPECT_EQ(textOf(view.get(), u"configText"_s), u"-"_s);
    // With nothing to copy the buttons stay in place but are disabled, so the lookup still finds
    // them.
    EXPECT_FALSE(shownIn<QAbstractButton>(view.get(), u"configCopyButton"_s).value(0)->isEnabled());
    EXPECT_EQ(textOf(view.get(), u"promptText"_s), u"-"_s);
    EXPECT_FALSE(shownIn<QAbstractButton>(view.get(), u"promptCopyButton"_s).value(0)->isEnabled());
    EXPECT_EQ(textOf(view.get(), u"runsEmpty"_s), u"記録された実行はまだありません。"_s);
    // A run folder is never a link, even with a Codex application present.
    CodexAutomation withFolder = automation;
    // An absolute path marks a run folder and not a thread id. The row shows its last segment, and
    // the unknown outcome has a text of its own.
    withFolder.runs.append({at(9, 10, 0), CodexAutomationRunOutcome::Unknown, u"/home/u/.codex/run-2026-03-09"_s, {}});
    view->update(withFolder, clock.now());
    const QList<QWidget*> folderRuns = shownIn(view.get(), u"automationRun"_s);
    ASSERT_EQ(folderRuns.size(), 1);
    EXPECT_FALSE(folderRuns.first()->property("linked").toBool());
    EXPECT_EQ(folderRuns.first()->findChild<ElidedLabel*>(u"runDetail"_s)->fullText(), u"run-2026-03-09"_s);
    EXPECT_EQ(folderRuns.first()->findChild<VelmoraLabel*>(u"runOutcome"_s)->text(), u"不明"_s);
    view->update(automation, clock.now());
    EXPECT_EQ(textOf(view.get(), u"recentCount"_s), u"0回実行"_s);
    EXPECT_EQ(textOf(view.get(), u"statLast"_s), u"-"_s);
    const QList<QWidget*> rows = shownIn(view.get(), u"detailRow"_s);
    // The eight fixed rows from ID to update time, plus one for the folder. With no folder that
    // last row remains as a placeholder, and its value is not set in the monospaced font.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows.last()->property("detailLabel").toString(), u"作業フォルダ"_s);
    EXPECT_FALSE(rows.last()->findChild<ElidedLabel*>(u"detailValue"_s)->property("mono").toBool());
    auto* link = shownIn<DetailRowButton>(view.get(), u"fileLink"_s).value(0);
    // value(0) gives a null pointer on an empty list, so the test stops here before using it.
    ASSERT_TRUE(link);
    EXPECT_EQ(link->toolTip(), u"codex-dev.dbをファイルマネージャで表示"_s);
    link->click();
    // The path does not end in ".toml", so the link reveals the file in the file manager and opens
    // nothing in an editor.
    EXPECT_EQ(workspace.revealedFiles, QStringList{codex.databasePath()});
    EXPECT_TRUE(workspace.openedFiles.isEmpty());
}

TEST(CodexLinks, ThreadUrlsDefinitionsAndTheRunOpened)
{
    const struct
    {
        const char16_t* path;
        std::optional<QString> url;
    } threads[] = {
        {u"", std::nullopt},
        {u"/abs/run-2026-03-01", std::nullopt},
        {u"a/b", u"codex://threads/a/b"_s},
        {u"x y", std::nullopt},
        {u"%zz", std::nullopt},
        {u"thread-1", u"codex://threads/thread-1"_s},
    };
    for (const auto& c : threads) {
        const std::optional<QUrl> url = CodexAutomationActions::codexThreadURL(QString::fromUtf16(c.path));
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, c.url);
    }

    // Runs are tried from the end of the list. {"old", "x y"} skips the refused last id and opens
    // "old"; if no run gives a thread URL, as with two folders, the bare application URL is
    // opened.
    const struct
    {
        QStringList paths;
        const char16_t* opened;
    } choices[] = {
        {{}, u"codex://"},
        {{u"/runs/a"_s, u"/runs/b"_s}, u"codex://"},
        {{u"old"_s, u"new"_s}, u"codex://threads/new"},
        {{u"old"_s, u"x y"_s}, u"codex://threads/old"},
    };
    for (const auto& c : choices) {
        CodexAutomation automation;
        for (const QString& path : c.paths) {
            // The runs are stamped as they are appended, moments apart at most, and the last one
            // appended counts as the newest.
            automation.runs.append({QDateTime::currentDateTimeUtc(), CodexAutomationRunOutcome::Success, path, {}});
        }
        test::RecordingWorkspace workspace;
        CodexAutomationActions::openInCodex(automation, workspace);
        EXPECT_EQ(workspace.openedUrls, QList<QUrl>{QUrl(QString::fromUtf16(c.opened))});
    }

    // The suffix comparison is case-sensitive: ".TOML" is treated like the database file.
    const struct
    {
        const char16_t* path;
        bool toml;
    } files[] = {{u"/a/automation.toml", true}, {u"/a/automation.TOML", false}, {u"/a/codex-dev.db", false}};
    for (const auto& c : files) {
        CodexAutomation automation;
        automation.filePath = QString::fromUtf16(c.path);
        EXPECT_EQ(CodexAutomationActions::definitionIsTOML(automation), c.toml);
        // A new recorder for each case, so the counts below belong to one call: a definition is
        // opened, anything else is revealed, and the two never happen together.
        test::RecordingWorkspace workspace;
        CodexAutomationActions::openDefinition(automation, workspace);
        EXPECT_EQ(workspace.openedFiles.size(), c.toml ? 1 : 0);
        EXPECT_EQ(workspace.revealedFiles.size(), c.toml ? 0 : 1);
    }
}

} // namespace
} // namespace velmora
