/*
 * Checks the services screen from its list model up to its painted pixels, with launchd played by
 * the fixture. The fixture tests start from four stored records and compare what the model, the
 * rows, the menu or the prompter show with fixed texts, colours and flags. The store picks up
 * changes in the launchd table through a refresh, and the widgets take up new state through
 * sync(), so the tests call these before they look. Actions run in the background: a test starts
 * one, sees the store busy, and waits with settle() before it reads the outcome.
 */
#include "ServicesFixture.h"

#include "../kit/ContrastProbe.h"
#include "../kit/FocusRingProbe.h"

#include "platform/linux/DesktopAppearance.h"
#include "ui/kit/AuroraBackground.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/servicesview/ServiceFormDialog.h"
#include "ui/servicesview/ServiceInspectorDialog.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/servicesview/ServicePresentation.h"
#include "ui/servicesview/ServiceRowWidget.h"
#include "ui/servicesview/ServicesListModel.h"
#include "ui/servicesview/ServicesView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QMenu>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

namespace velmora::test {
namespace {

using State = ServiceStatus::State;

// Adds four records, one for each situation the list has to tell apart: running with a port,
// stopped, hidden, and imported from a LaunchAgent. Tests count on these numbers: four services in
// the store, three rows while the hidden one is left out.
class ServicesListTest : public ServicesFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first: manager() needs the open database, and writeAgent() the
        // LaunchAgents directory.
        ServicesFixture::SetUp();
        const ServiceManager services = manager();
        m_web = own(QStringLiteral("web-api"), 8080);
        services.registerService(m_web);
        m_worker = own(QStringLiteral("worker"));
        services.registerService(m_worker);
        m_hidden = own(QStringLiteral("archiver"), 9090);
        services.registerService(m_hidden);
        services.setHidden(m_hidden, true);
        m_agent = services.importAgent(writeAgent(QStringLiteral("com.example.sync")), QStringLiteral("Sync"), std::nullopt);
        // The job's pid and the listener on 8080 are the same process, so web-api counts as
        // running and not as blocked by a foreign process on its port.
        setLoaded(m_web, 4242, 0);
        setListeners(8080, {4242});
    }

    ManagedService m_web;
    ManagedService m_worker;
    ManagedService m_hidden;
    ManagedService m_agent;
};

TEST_F(ServicesListTest, Filter_SearchesNameLabelAndPortWithoutFoldingWidthOrKana)
{
    refresh();
    ServicesListModel model(*m_store, m_visibility);
    // Asks the model anew on each call, so one model can serve all the cases below.
    const auto names = [&] {
        QStringList result;
        for (const ManagedService& service : model.filtered()) {
            result.append(service.name);
        }
        return result;
    };
    // The store's order (by name, ignoring case) is kept; the hidden service stays out until asked for.
    const struct
    {
        QString search;
        bool showHidden;
        QStringList expected;
    } cases[] = {
        {QString(), false, {QStringLiteral("Sync"), QStringLiteral("web-api"), QStringLiteral("worker")}},
        {QStringLiteral(" "), false, {QStringLiteral("Sync"), QStringLiteral("web-api"), QStringLiteral("worker")}},
        {QString(), true, {QStringLiteral("archiver"), QStringLiteral("Sync"), QStringLiteral("web-api"), QStringLiteral("worker")}},
        {QStringLiteral("WEB"), false, {QStringLiteral("web-api")}},
        {QStringLiteral("8080"), false, {QStringLiteral("web-api")}},
        {QStringLiteral("9090"), false, {}},
        {QStringLiteral("9090"), true, {QStringLiteral("archiver")}},
        {QStringLiteral("com.example"), false, {QStringLiteral("Sync")}},
        {QStringLiteral("com.velmora.service.") + m_worker.id, false, {QStringLiteral("worker")}},
        {QStringLiteral("ｗｅｂ"), false, {}},
        {QStringLiteral("web "), false, {}},
        {QStringLiteral("worker  "), false, {}},
    };
    // Both settings are written for each case, so none inherits from the one before. A lone blank
    // acts as no search, yet blanks next to text count: "web " fails because "web" is followed by
    // a hyphen, and "worker  " because a single blank separates name and label. "9090" finds the
    // archiver just when hidden services are included, so a search does not uncover them by
    // itself.
    for (const auto& row : cases) {
        model.setSearchText(row.search);
        model.setShowHidden(row.showHidden);
        EXPECT_EQ(names(), row.expected) << row.search.toStdString() << " hidden=" << row.showHidden;
    }
    // A service without a port is searched as name, blank, label, blank.
    EXPECT_TRUE(ServicesListModel::matches(m_worker, QStringLiteral("worker com.velmora.service.") + m_worker.id + u' '));
}

// Walks through both empty states: first a store that has not been refreshed, then one with four
// records and a search that fits none. Title and explanation change between them, and the add
// button is offered in the first alone.
TEST_F(ServicesListTest, EmptyStates_NothingRegisteredOrNothingMatching)
{
    ServicesView view(*m_store, m_visibility, m_prompter, m_clock, &m_change);
    // Syncs before reading, so the labels match the model. The button is asked for isHidden()
    // because the view is not shown here, and isVisible() would be false for any child of it.
    const auto texts = [&] {
        view.sync();
        return std::tuple{view.findChild<VelmoraLabel*>(QStringLiteral("servicesEmptyTitle"))->text(),
                          view.findChild<VelmoraLabel*>(QStringLiteral("servicesSearchEmptyLabel"))->text(),
                          !view.findChild<VelmoraPrimaryButton*>(QStringLiteral("servicesEmptyAddButton"))->isHidden()};
    };
    // Before the first refresh the store holds nothing.
    EXPECT_EQ(texts(), std::tuple(QStringLiteral("サービスはまだありません"),
                                  QStringLiteral("フォアグラウンドコマンドまたは既存のLaunchAgentを登録します。\n"
                                                 "既存のlaunchd定期実行も取り込めます。"),
                                  true));
    // Connected before the click, so that the one expected emission is caught.
    QSignalSpy showAdd(&view, &ServicesView::showAddChanged);
    view.findChild<VelmoraPrimaryButton*>(QStringLiteral("servicesEmptyAddButton"))->click();
    EXPECT_TRUE(view.model().showAdd());
    ASSERT_EQ(showAdd.count(), 1);
    EXPECT_TRUE(showAdd.at(0).at(0).toBool());
    // Closes the add form's state again, so the second half starts from the plain list.
    view.setShowAdd(false);

    // Brings the four records into the store; from here on an empty list is the search's doing.
    refresh();
    view.setSearchText(QStringLiteral("nothing like this"));
    EXPECT_EQ(texts(), std::tuple(QStringLiteral("一致するサービスがありません"),
                                  QStringLiteral("名前、launchdラベル、TCPポートで検索できます。非表示の項目は「非表示を含める」で確認できます。"),
                                  false));
    // The badge counts every record, the hidden one included.
    EXPECT_EQ(view.findChild<VelmoraBadge*>(QStringLiteral("servicesCountBadge"))->text(), QStringLiteral("4"));
}

// Sets up one service per kind of status and compares each text and colour of its row. The states
// come out of the launchd table by way of a refresh; the test does not set them directly.
TEST_F(ServicesListTest, Rows_ShowStateProcessPortResultAndLoginFromTheStatus)
{
    ManagedService failed = own(QStringLiteral("failing"), 7070);
    ManagedService held = own(QStringLiteral("held"), 6060);
    ManagedService broken = own(QStringLiteral("broken"));
    failed.autoStart = false;
    for (const ManagedService& service : {failed, held, broken}) {
        manager().registerService(service);
    }
    // Loaded without a process and with exit code 1: this has to read as failed, and the code
    // appears in the result text.
    setLoaded(failed, std::nullopt, 1);
    // The service itself is not loaded, so these listeners are foreign. Of the two pids the row
    // shows the first, 777.
    setListeners(6060, {777, 778});
    setUnreadable(broken);
    // Comes after the table and the records are complete, since the rows are built from the
    // statuses this refresh reads.
    refresh();
    ServicesListModel model(*m_store, m_visibility);

    const struct
    {
        ManagedService service;
        ThemeColor color;
        QString state, port, pid;
        QString result;
        ThemeColor resultColor;
        QString login, accessible;
    } cases[] = {
        {m_web, ThemeColor::Success, QStringLiteral("実行中"), QStringLiteral("ポート 8080"), QStringLiteral("PID 4242"),
         QStringLiteral("直近の結果：成功"), ThemeColor::Success, QStringLiteral("ログイン時 オフ"),
         QStringLiteral("web-api、実行中、ポート 8080")},
        {failed, ThemeColor::Danger, QStringLiteral("失敗"), QStringLiteral("ポート 7070"), QStringLiteral("PID —"),
         QStringLiteral("直近の結果：失敗（終了コード 1）"), ThemeColor::Danger, QStringLiteral("ログイン時 オフ"),
         QStringLiteral("failing、失敗、ポート 7070")},
        {held, ThemeColor::Warn, QStringLiteral("ほかのプロセスがポートを使用中"), QStringLiteral("ポート 6060"),
         QStringLiteral("PID 777"), QStringLiteral("直近の結果：未確認"), ThemeColor::TextTertiary,
         QStringLiteral("ログイン時 オフ"), QStringLiteral("held、ほかのプロセスがポートを使用中、ポート 6060")},
        {broken, ThemeColor::Danger, QStringLiteral("利用不可"), QStringLiteral("ポート —"), QStringLiteral("PID —"),
         QStringLiteral("直近の結果：未確認"), ThemeColor::TextTertiary, QStringLiteral("ログイン時 オフ"),
         QStringLiteral("broken、利用不可、ポート 未設定")},
        {m_agent, ThemeColor::TextTertiary, QStringLiteral("停止中"), QStringLiteral("ポート —"), QStringLiteral("PID —"),
         QStringLiteral("直近の結果：未確認"), ThemeColor::TextTertiary, QStringLiteral("LaunchAgent オン"),
         QStringLiteral("Sync、停止中、ポート 未設定")},
    };
    // The accessible name is not a copy of the visible texts: where the row shows a dash for a
    // missing port, it says 未設定 instead.
    for (const auto& row : cases) {
        const ServicesListModel::Row shown = model.row(row.service);
        SCOPED_TRACE(row.service.name.toStdString());
        EXPECT_EQ(shown.stateColor, row.color);
        EXPECT_EQ(shown.stateTitle, row.state);
        EXPECT_EQ(shown.portText, row.port);
        EXPECT_EQ(shown.pidText, row.pid);
        EXPECT_EQ(shown.resultText, row.result);
        EXPECT_EQ(shown.resultColor, row.resultColor);
        EXPECT_EQ(shown.loginText, row.login);
        EXPECT_EQ(shown.accessibleName, row.accessible);
        EXPECT_EQ(shown.accessibleHint, QStringLiteral("サービスの詳細と操作を開く"));
        EXPECT_FALSE(shown.hidden);
    }
    EXPECT_TRUE(model.row(m_hidden).hidden);

    // Before any status: checking, no process, unconfirmed result, the record's own login value.
    ManagedService fresh = own(QStringLiteral("fresh"));
    // The record is not registered, so the store has no status for it and the login text has to
    // come from this flag.
    fresh.autoStart = true;
    const ServicesListModel::Row unknown = model.row(fresh);
    EXPECT_EQ(unknown.stateTitle, QStringLiteral("確認中…"));
    EXPECT_EQ(unknown.stateColor, ThemeColor::TextTertiary);
    EXPECT_EQ(unknown.pidText, QStringLiteral("PID —"));
    EXPECT_EQ(unknown.resultText, QStringLiteral("直近の結果：未確認"));
    EXPECT_EQ(unknown.loginText, QStringLiteral("ログイン時 オン"));
    // The spoken state drops the ellipsis that the visible title has.
    EXPECT_EQ(unknown.accessibleName, QStringLiteral("fresh、確認中、ポート 未設定"));
}

// Needs no store or launchd: the rules are functions of a status that may be missing.
TEST(ServicePresentationTest, SharedRules)
{
    const auto status = [](State state, std::optional<qint32> pid) {
        ServiceStatus result;
        result.state = state;
        result.pid = pid;
        return std::optional(result);
    };
    // A missing status forbids starting, just like an unknown one: a service whose state was not
    // read may already be running. Stopped, failed and waiting services can be started.
    EXPECT_FALSE(ServicePresentation::canStartService(std::nullopt));
    EXPECT_TRUE(ServicePresentation::canStartService(status(State::Stopped, std::nullopt)));
    EXPECT_TRUE(ServicePresentation::canStartService(status(State::Failed, std::nullopt)));
    EXPECT_TRUE(ServicePresentation::canStartService(status(State::Waiting, std::nullopt)));
    EXPECT_FALSE(ServicePresentation::canStartService(status(State::Running, 5)));
    EXPECT_FALSE(ServicePresentation::canStartService(status(State::External, std::nullopt)));
    EXPECT_FALSE(ServicePresentation::canStartService(status(State::Unknown, std::nullopt)));

    // Seven inputs share four colours. Waiting and a foreign port holder both warn, failed and
    // unreadable are both danger, and a missing status looks like a stopped service.
    const std::pair<std::optional<State>, ThemeColor> colours[] = {
        {State::Running, ThemeColor::Success}, {State::Waiting, ThemeColor::Warn},     {State::External, ThemeColor::Warn},
        {State::Failed, ThemeColor::Danger},   {State::Unknown, ThemeColor::Danger},   {State::Stopped, ThemeColor::TextTertiary},
        {std::nullopt, ThemeColor::TextTertiary},
    };
    for (const auto& [state, colour] : colours) {
        EXPECT_EQ(ServicePresentation::serviceColor(state), colour);
    }
}

// Compares the five enable flags for each kind of service, then blocks the store with an action
// and checks that both the model and the menu built from it lock everything except the details.
TEST_F(ServicesListTest, Menu_EnableRulesFollowStatusKindAndBusy)
{
    ManagedService external = own(QStringLiteral("external"), 6060);
    ManagedService broken = own(QStringLiteral("broken"));
    manager().registerService(external);
    manager().registerService(broken);
    // The service is not loaded, so pid 900 is a foreign process on its port and start must stay
    // off.
    setListeners(6060, {900});
    setUnreadable(broken);
    // A pid makes the agent running. Its menu then differs from that of web-api in the last flag
    // alone, because an imported registration can be removed without stopping the job.
    setLoaded(m_agent, 515);
    refresh();
    ServicesListModel model(*m_store, m_visibility);

    using Flags = std::tuple<bool, bool, bool, bool, bool>; // hide, start, stop, restart, remove
    const auto flags = [&](const ManagedService& service) {
        const ServicesListModel::Menu menu = model.menu(service);
        return Flags{menu.hideEnabled, menu.startEnabled, menu.stopEnabled, menu.restartEnabled, menu.removeEnabled};
    };
    EXPECT_EQ(flags(m_web), Flags(true, false, true, true, false));     // own and running: stop first
    EXPECT_EQ(flags(m_agent), Flags(true, false, true, true, true));    // imported and running: still removable
    EXPECT_EQ(flags(m_worker), Flags(true, true, false, false, true));  // stopped
    EXPECT_EQ(flags(external), Flags(true, false, false, false, true)); // port held by another process
    EXPECT_EQ(flags(broken), Flags(true, false, false, false, true));   // unreadable
    // This record is made on the spot and has no status; it gets the same flags as an unreadable
    // one.
    EXPECT_EQ(flags(own(QStringLiteral("no status"))), Flags(true, false, false, false, true));
    EXPECT_EQ(model.menu(m_hidden).hideTitle, QStringLiteral("再表示"));
    EXPECT_EQ(model.menu(m_worker).hideTitle, QStringLiteral("一覧から非表示"));

    // While an action runs only the details stay available.
    QSemaphore gate;
    // The semaphore starts at zero, so the action waits in acquire() and the store stays busy for
    // as long as the test wants. The lambda refers to the local semaphore, which is why the test
    // waits for the future before it returns.
    QFuture<bool> running = m_store->perform(QStringLiteral("x"), [&](const ServiceManager&) { gate.acquire(); });
    EXPECT_EQ(flags(m_worker), Flags(false, false, false, false, false));
    ServicesView view(*m_store, m_visibility, m_prompter, m_clock, nullptr);
    // The caller owns the menu. It is declared after the view, so it is gone before the view is.
    std::unique_ptr<QMenu> menu(view.buildMenu(m_worker));
    QStringList items;
    QList<bool> enabled;
    for (QAction* action : menu->actions()) {
        // Separators are listed too, so they count in the indexes used below: 0 is the details, 1
        // hide, 7 remove.
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        enabled.append(action->isEnabled());
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("詳細を表示"), QStringLiteral("一覧から非表示"), QStringLiteral("-"),
                                  QStringLiteral("開始"), QStringLiteral("停止"), QStringLiteral("再起動"), QStringLiteral("-"),
                                  QStringLiteral("登録を削除…")}));
    EXPECT_TRUE(enabled.at(0));
    EXPECT_FALSE(enabled.at(1));
    EXPECT_FALSE(enabled.at(7));
    // Has to come before the wait: the action cannot finish until the semaphore is released.
    gate.release();
    await(running);
}

// Runs hide, show again, start, stop and restart one after the other on the same store, so each
// step begins in the state the previous ones left.
TEST_F(ServicesListTest, Actions_EachRunsOneOperationWithItsNotice)
{
    refresh();
    ServicesView view(*m_store, m_visibility, m_prompter, m_clock, nullptr);
    // Clears the recorded calls first, so a later look at the verbs sees those of this action
    // alone. The store has to be busy as soon as the press returns; the notice is read once it has
    // settled.
    const auto run = [&](const std::function<void()>& press) {
        m_runner->clear();
        press();
        EXPECT_TRUE(m_store->busy());
        EXPECT_TRUE(settle());
        return m_store->notice().value_or(QString());
    };
    // Chosen through the row's own menu, as a user would.
    const auto choose = [&](const ManagedService& service, const QString& item) {
        std::unique_ptr<QMenu> menu(view.buildMenu(service));
        for (QAction* action : menu->actions()) {
            if (action->text() == item) {
                action->trigger();
                return;
            }
        }
        // Reached when no text matched. Without it a renamed item would show up just as a store
        // that did not become busy.
        ADD_FAILURE() << "no menu item " << item.toStdString();
    };

    EXPECT_EQ(run([&] { choose(m_worker, QStringLiteral("一覧から非表示")); }), QStringLiteral("非表示にしました。実行は継続します。"));
    EXPECT_TRUE(m_store->hiddenIDs().contains(m_worker.id));
    EXPECT_EQ(run([&] { choose(m_hidden, QStringLiteral("再表示")); }), QStringLiteral("再表示しました。"));
    EXPECT_FALSE(m_store->hiddenIDs().contains(m_hidden.id));

    EXPECT_EQ(run([&] { choose(m_worker, QStringLiteral("開始")); }), QStringLiteral("開始を要求しました。"));
    // The script has now also marked the worker as loaded. On failure the recorded calls are
    // printed, to show what ran instead.
    EXPECT_TRUE(m_runner->verbs().contains(QStringLiteral("bootstrap"))) << m_runner->calls().join(u'\n').toStdString();
    EXPECT_EQ(run([&] { choose(m_web, QStringLiteral("停止")); }), QStringLiteral("停止しました。自動起動の有効設定は変更していません。"));
    EXPECT_TRUE(m_runner->verbs().contains(QStringLiteral("bootout")));
    // The stop took web-api out of the launchd table, so it is put back with a new pid for the
    // restart.
    setLoaded(m_web, 4243, 0);
    setListeners(8080, {});
    // The menu decides from the store's status, so the store must see the reloaded job before
    // restart is chosen.
    refresh();
    EXPECT_EQ(run([&] { choose(m_web, QStringLiteral("再起動")); }), QStringLiteral("再起動を要求しました。"));
    // One bootout, not two: the stop above had its own recorded calls, which were cleared before
    // this action.
    EXPECT_EQ(m_runner->verbs().count(QStringLiteral("bootout")), 1);
}

// Follows a removal through its three ways: dismissed, confirmed, and confirmed but refused by the
// manager. The message depends on the kind of service, since an imported one keeps its plist while
// an own one loses its generated settings.
TEST_F(ServicesListTest, Removal_ConfirmsWithTheCopiedRecordAndClearsAtOnce)
{
    refresh();
    ServicesView view(*m_store, m_visibility, m_prompter, m_clock, nullptr);
    ServicesListModel& model = view.model();

    model.requestRemoval(m_agent);
    ASSERT_NE(m_prompter.openAlert(), nullptr);
    // Copied, so that the texts can be checked without holding on to the prompter's open alert.
    const Prompter::Alert shown = m_prompter.openAlert()->alert;
    EXPECT_EQ(shown.title, QStringLiteral("サービス登録を削除しますか？"));
    EXPECT_EQ(shown.message, QStringLiteral("一覧から除外し、今後の自動取り込みを止めます。元のplistと実行状態は変わりません。「追加」から再登録できます。"));
    EXPECT_EQ(shown.buttons.at(Prompter::indexOf(shown, Prompter::ButtonRole::Destructive)).title, QStringLiteral("Syncを削除"));

    // Any other way out changes nothing.
    ASSERT_TRUE(m_prompter.dismiss());
    // The pending removal is dropped together with the alert, and all four records are still
    // there.
    EXPECT_FALSE(model.removal());
    EXPECT_EQ(m_store->services().size(), 4);

    ManagedService worker = m_worker;
    model.requestRemoval(worker);
    EXPECT_EQ(m_prompter.openAlert()->alert.message,
              QStringLiteral("先にサービスを停止してください。生成した起動設定は削除しますが、ログは残します。"));
    // Changes the caller's record while the alert is open. The button answered next still carries
    // the old name, and the worker is the record that goes, so the model must work on its own
    // copy.
    worker.name = QStringLiteral("renamed meanwhile");
    ASSERT_TRUE(m_prompter.answer(QStringLiteral("workerを削除")));
    // The request is cleared when the answer comes and not when the action ends: the store is
    // still busy at this point.
    EXPECT_FALSE(model.removal());
    EXPECT_TRUE(m_store->busy());
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_store->notice(), QStringLiteral("登録を削除しました。ログは残しています。"));
    // Compared by id, because the name was changed in the local copy.
    for (const ManagedService& service : m_store->services()) {
        EXPECT_NE(service.id, m_worker.id);
    }

    // A running own service is refused by the manager; the failure reaches the alert.
    model.requestRemoval(m_web);
    // web-api is still loaded with pid 4242, so confirming leads to a refusal.
    ASSERT_TRUE(m_prompter.answer(QStringLiteral("web-apiを削除")));
    ASSERT_TRUE(settle());
    // The failure alert may open a moment after the store has settled, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return m_prompter.openAlert() != nullptr; }));
    EXPECT_EQ(m_prompter.openAlert()->alert.title, QStringLiteral("サービスの操作に失敗しました"));
    EXPECT_EQ(m_prompter.openAlert()->alert.message, QStringLiteral("削除する前にサービスを停止してください。"));
    // Closing the alert must also clear the store's error.
    ASSERT_TRUE(m_prompter.answer(QStringLiteral("OK")));
    EXPECT_FALSE(m_store->error());
}

// An error that arrives while the details or the add form are open is held back, and its alert
// comes up when the last of them closes.
TEST_F(ServicesListTest, Alert_WaitsWhileASheetIsOpen)
{
    ServicesListModel model(*m_store, m_visibility);
    QSignalSpy gate(&model, &ServicesListModel::alertShownChanged);
    model.setDetail(m_web);
    m_store->setError(QStringLiteral("failed"));
    EXPECT_FALSE(model.alertShown());
    // The add form opens before the details close, so there is no moment without a sheet. That is
    // why the signal count is still zero after the change.
    model.setShowAdd(true);
    model.setDetail(std::nullopt);
    EXPECT_FALSE(model.alertShown());
    EXPECT_EQ(gate.count(), 0);
    model.setShowAdd(false);
    EXPECT_TRUE(model.alertShown());
    ASSERT_EQ(gate.count(), 1);
    // Takes away both the alert and the error behind it.
    model.dismissError();
    EXPECT_FALSE(model.alertShown());
    EXPECT_FALSE(m_store->error());
}

// Tries the timer tick, the external change and the posted signal first with the window hidden,
// where nothing may run, and then with it visible.
TEST_F(ServicesListTest, Triggers_RefreshOnlyWhileTheWindowIsVisible)
{
    ServicesView view(*m_store, m_visibility, m_prompter, m_clock, &m_change);
    ServicesListModel& model = view.model();
    // Counts refreshes by the print-disabled calls in the runner's record.
    const auto refreshes = [&] {
        return static_cast<int>(m_runner->calls().filter(QStringLiteral("print-disabled")).size());
    };
    m_visibility.set(false);
    // Drops earlier calls, so the expected zero covers the three triggers below and nothing before
    // them.
    m_runner->clear();
    model.onTimerTick();
    model.onExternalChange();
    m_change.post();
    // The condition never holds, so this is a plain wait of 30 ms that gives the posted change
    // time to arrive.
    waitUntil([] { return false; }, 30);
    EXPECT_FALSE(m_store->refreshing());
    EXPECT_EQ(refreshes(), 0);

    // Becoming visible starts a refresh by itself, with no tick or change needed.
    m_visibility.set(true);
    EXPECT_TRUE(m_store->refreshing());
    // Each trigger is given a settled store; otherwise a refresh still running from the one before
    // would pass for its own.
    ASSERT_TRUE(settle());
    model.onTimerTick();
    EXPECT_TRUE(m_store->refreshing());
    ASSERT_TRUE(settle());
    m_change.post();
    // A posted change is delivered later, unlike the tick above, so the start of the refresh has
    // to be waited for.
    EXPECT_TRUE(waitUntil([&] { return m_store->refreshing(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_store->services().size(), 4);

    // Showing the screen refreshes and starts the 5-second timer; hiding it stops the timer.
    view.show();
    EXPECT_TRUE(view.refreshTimer().isActive());
    EXPECT_EQ(view.refreshTimer().interval(), 5000);
    // Lets the refresh that came with showing the view finish before the view is hidden.
    ASSERT_TRUE(settle());
    view.hide();
    EXPECT_FALSE(view.refreshTimer().isActive());
}

// Takes the view through rows, hover, click, notice and progress. It is not shown on screen:
// events are sent to the widgets directly, and sync() brings them up to date before each look.
TEST_F(ServicesListTest, Screen_RowsNoticeProgressAndHover)
{
    refresh();
    ServicesView view(*m_store, m_visibility, m_prompter, m_clock, nullptr);
    view.resize(900, 600);
    view.sync();
    const QList<ServiceRowWidget*> rows = view.findChildren<ServiceRowWidget*>(QStringLiteral("serviceRowWidget"));
    // The archiver is hidden, so three of the four records have a row.
    ASSERT_EQ(rows.size(), 3);
    ServiceRowWidget* web = view.rowWidget(m_web.id);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->accessibleName(), QStringLiteral("web-api、実行中、ポート 8080"));
    EXPECT_EQ(web->findChild<VelmoraLabel*>(QStringLiteral("serviceRowPid"))->text(), QStringLiteral("PID 4242"));

    // Toggling hidden services on brings the hidden row with its badge.
    view.findChild<QCheckBox*>(QStringLiteral("servicesShowHiddenToggle"))->setChecked(true);
    view.sync();
    ASSERT_NE(view.rowWidget(m_hidden.id), nullptr);
    EXPECT_FALSE(view.rowWidget(m_hidden.id)->findChild<VelmoraBadge*>(QStringLiteral("serviceRowHiddenBadge"))->isHidden());
    EXPECT_EQ(view.rowWidget(m_web.id), web); // status refreshes never rebuild a row

    // Hover: leaving clears whatever row was hovered.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Delivered synchronously, so the model can be read on the next line.
    QCoreApplication::sendEvent(web, &enter);
    EXPECT_EQ(view.model().hoveredID(), m_web.id);
    // Pretends that the pointer has already reached another row. The late leave event of the first
    // row clears that one as well.
    view.model().setHoveredID(m_worker.id);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(web, &leave);
    EXPECT_FALSE(view.model().hoveredID());

    // A click opens the row's detail.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10), QPointF(20, 10), Qt::LeftButton, Qt::LeftButton, {});
    // The released button is named, but the set of buttons still held is empty, as in a real
    // release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 10), QPointF(20, 10), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(web, &press);
    QCoreApplication::sendEvent(web, &release);
    ASSERT_TRUE(view.model().detail());
    EXPECT_EQ(view.model().detail()->id, m_web.id);
    // Closes the details again before the next part.
    view.model().setDetail(std::nullopt);

    // The notice banner follows the store and its close button clears it.
    m_store->setNotice(QStringLiteral("再表示しました。"));
    view.sync();
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("servicesNoticeBanner"))->isHidden());
    EXPECT_EQ(view.findChild<VelmoraLabel*>(QStringLiteral("servicesNoticeText"))->text(), QStringLiteral("再表示しました。"));
    auto* close = view.findChild<QAbstractButton*>(QStringLiteral("servicesNoticeClose"));
    EXPECT_EQ(close->accessibleName(), QStringLiteral("状態メッセージを閉じる"));
    close->click();
    // The store's notice is gone at once, while the banner follows with the next sync.
    EXPECT_FALSE(m_store->notice());
    view.sync();
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("servicesNoticeBanner"))->isHidden());

    // The progress indicator shows while the store refreshes.
    m_store->refresh();
    // The refresh started above is still running here, which is what the indicator has to show.
    view.sync();
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("servicesProgress"))->isHidden());
    ASSERT_TRUE(settle());
    view.sync();
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("servicesProgress"))->isHidden());
}

// Walks the tab order twice in each appearance and checks that the rows are reached in list order,
// with the focused one in view. Then it closes the notice by keyboard and checks where the focus
// goes.
TEST_F(ServicesListTest, TabStops_EveryRowShowsItsFocusAndComesIntoViewInBothAppearances)
{
    refresh();
    AppAppearance appearance;
    for (const AppearanceMode mode : AppAppearance::modes) {
        SCOPED_TRACE(AppAppearance::name(mode));
        appearance.set(mode);
        // Too short for the four rows: the keyboard has to scroll to the last ones.
        ServicesView view(*m_store, m_visibility, m_prompter, m_clock, nullptr);
        view.resize(900, 360);
        view.show();
        view.activateWindow();
        // Keyboard focus goes to the active window, so the walk cannot start before this one is
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        auto* toggle = view.findChild<QCheckBox*>(QStringLiteral("servicesShowHiddenToggle"));
        toggle->setChecked(true);
        // Set again for each appearance, because the end of the previous pass has closed it. It
        // adds the close button to the screen.
        m_store->setNotice(QStringLiteral("再表示しました。"));
        view.sync();
        for (int lap = 0; lap < 2; ++lap) {
            SCOPED_TRACE(lap == 0 ? "first lap" : "second lap, the list scrolled to its end");
            const QList<ShownStop> stops = walkShownStops(view, *toggle);
            // Down the list as it reads, the hidden row that came with the toggle in its place too.
            QStringList rows;
            for (const ShownStop& stop : stops) {
                // Other stops, such as buttons, are passed over; the comparison concerns the rows
                // alone.
                if (auto* row = qobject_cast<ServiceRowWidget*>(stop.widget)) {
                    rows.append(row->serviceId());
                }
            }
            QStringList listed;
            for (const ManagedService& service : view.model().filtered()) {
                listed.append(service.id);
            }
            EXPECT_EQ(rows, listed);
            EXPECT_EQ(listed.size(), 4);
            // An empty text means that no stop was reported as hidden; otherwise the text appears
            // in the failure message.
            EXPECT_EQ(hiddenStops(stops), QString());
        }

        // Closing the notice with the keyboard hands the focus to the first row, which moves up into its place.
        auto* close = view.findChild<QAbstractButton*>(QStringLiteral("servicesNoticeClose"));
        // Given the focus as if tabbed to, so that the space key presses the button the way a
        // keyboard user would.
        close->setFocus(Qt::TabFocusReason);
        QTest::keyClick(close, Qt::Key_Space);
        view.sync();
        // The banner has just been hidden. Pending layout work must be done before the first row
        // is measured in its new place.
        QCoreApplication::processEvents();
        ASSERT_FALSE(close->isVisible());
        ServiceRowWidget* first = view.rowWidget(view.model().filtered().constFirst().id);
        // When this fails, the message names the widget that has the focus instead.
        ASSERT_EQ(QApplication::focusWidget(), first)
            << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
        EXPECT_TRUE(measureShownStop(view, *first).shows());
    }
}

// Measures the toggle's box in real pixels, ticked and empty, in light and dark. The view sits on
// the background widget because contrast depends on what is painted behind it.
TEST_F(ServicesListTest, HiddenToggle_StandsOutFromTheScreenInBothAppearances)
{
    DesktopAppearance appearance;
    VelmoraTheme::setAppearance(&appearance);
    {
        // The inner block destroys the widgets while the theme still has its appearance, before
        // the pointer is cleared at the end.
        AuroraBackground background;
        auto* layout = new QVBoxLayout(&background);
        // Created with new because adding it to the layout hands it to the background widget,
        // which deletes it.
        auto* view = new ServicesView(*m_store, m_visibility, m_prompter, m_clock, nullptr);
        view->refreshTimer().stop();
        layout->addWidget(view);
        background.resize(900, 400);
        background.show();
        // Waits out the refresh that showing the view has started, so that the pictures are taken
        // of a quiet screen.
        ASSERT_TRUE(settle());
        auto* toggle = view->findChild<QCheckBox*>(QStringLiteral("servicesShowHiddenToggle"));
        for (bool checked : {false, true}) {
            toggle->setChecked(checked);
            // The box: 14 px at the leading edge, centred.
            const QRect box(0, (toggle->height() - 14) / 2, 14, 14);
            for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
                appearance.setOverride(mode);
                QCoreApplication::processEvents();
                const QImage image = background.grab().toImage();
                // The box is given in the toggle's coordinates and has to be moved into those of
                // the picture. The weakest edge is measured, so one faint side is enough to fail.
                const EdgeContrast edge = weakestEdge(image, rectIn(toggle, &background, box));
                EXPECT_GE(edge.ratio, 3.0) << (checked ? "ticked" : "empty") << (mode == AppearanceMode::Dark ? " dark: " : " light: ")
                                           << edge.describe().toStdString();
            }
        }
    }
    VelmoraTheme::setAppearance(nullptr);
}

// Saves pictures of the list, the inspector and the form in both appearances, six files in all,
// for looking at by eye. Beyond successful saving, the colour of a row's name is the one thing
// compared.
TEST_F(ServicesListTest, Render_ListInspectorAndFormInLightAndDark)
{
    setListeners(8080, {4242});
    m_store->setNotice(QStringLiteral("開始を要求しました。"));
    refresh();
    DesktopAppearance appearance;
    VelmoraTheme::setAppearance(&appearance);
    // The pictures go below the directory from the environment variable, or below the temporary
    // directory if it is unset. The names are fixed, so a new run replaces the old files.
    const QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/ui-renders");
    ASSERT_TRUE(QDir().mkpath(dir));
    {
        AuroraBackground background;
        auto* layout = new QVBoxLayout(&background);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new ServicesView(*m_store, m_visibility, m_prompter, m_clock, nullptr);
        view->refreshTimer().stop();
        layout->addWidget(view);
        view->findChild<QCheckBox*>(QStringLiteral("servicesShowHiddenToggle"))->setChecked(true);
        background.resize(900, 620);
        background.show();
        // Opened on web-api, the running service, so the inspector has a process and a port to
        // show.
        ServiceInspectorDialog inspector(*m_store, m_visibility, m_clock, m_prompter, m_web, m_home.path());
        inspector.logTimer().stop();
        inspector.show();
        ServiceFormDialog form(*m_store, std::nullopt, m_home.path(), m_prompter);
        form.show();
        // One wait for the store serves all three windows, since they share it.
        ASSERT_TRUE(settle());
        for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            const QString suffix = mode == AppearanceMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            appearance.setOverride(mode);
            view->sync();
            // The new appearance reaches the widgets through events, so these are handled before
            // the windows are grabbed.
            QCoreApplication::processEvents();
            EXPECT_TRUE(background.grab().toImage().save(dir + QStringLiteral("/services-list-") + suffix + QStringLiteral(".png")));
            EXPECT_TRUE(inspector.grab().toImage().save(dir + QStringLiteral("/services-inspector-") + suffix + QStringLiteral(".png")));
            EXPECT_TRUE(form.grab().toImage().save(dir + QStringLiteral("/services-form-") + suffix + QStringLiteral(".png")));
            // The row's texts take the appearance's colours when painted.
            QLabel* name = view->rowWidget(m_web.id)->findChild<QLabel*>(QStringLiteral("serviceRowName"));
            // Compared with the colour for the mode of this pass, so a label that kept its colours
            // from the light pass fails in the dark one.
            EXPECT_EQ(name->palette().color(QPalette::WindowText), VelmoraTheme::color(ThemeColor::TextPrimary, mode));
        }
    }
    // The widgets above are gone by now, and the theme must let go of the local appearance before
    // that is destroyed as well.
    VelmoraTheme::setAppearance(nullptr);
}

} // namespace
} // namespace velmora::test
