/*
 * Drives the services screen from form to removal: a fixture builds a temporary home, a database,
 * a store and a view, and two tests work through forms, row menus, prompts and the inspector
 * against launchd jobs that really run. Actions finish asynchronously, so the tests act, call
 * settle() until the store is idle, and then read labels, notices, statuses or files. One test
 * registers a command as a service and takes it through restart, a port conflict, hiding and
 * removal; the other imports a plist and edits its XML. The fixture stops the view's refresh
 * timer, so waitForRow() polls for changes that no action reports, such as a child binding its
 * port.
 */
#include "services/launchd/PostedChangeSignal.h"
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceProcessRunner.h"
#include "services/launchd/ServiceStore.h"
#include "services/shell/WindowVisibility.h"
#include "support/FakeClock.h"
#include "support/HomeDatabase.h"
#include "support/RecordingPrompter.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/servicesview/ServiceFormDialog.h"
#include "ui/servicesview/ServiceInspectorDialog.h"
#include "ui/servicesview/ServiceRowWidget.h"
#include "ui/servicesview/ServicesView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the global
// namespace beside QString. Inside velmora::test it would not be found, and failed comparisons
// would not print as readable text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmora::test {
namespace {

// Listening on port 0 makes the system pick an unused port. The probe closes on return so that a
// child can bind the number, which is therefore a port that was free at the time of the call, not
// a reservation.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

/**
 * The services screen over the real launchctl program, zsh, lsof and real children, in a temporary home
 * with its own runtime and state folders; every step goes through the widgets a user would touch.
 */
class ServicesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QDir(m_home.path()).mkpath(QStringLiteral("Library/LaunchAgents"));
        // The environment is set before the database, store and view are built, so whatever reads
        // these folders during construction already gets the temporary ones.
        m_home.setEnv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run")).toUtf8());
        m_home.setEnv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toUtf8());
        m_database = openHomeDatabase(m_home);
        // The next statement dereferences the database, so setup has to end here if opening it
        // failed.
        ASSERT_TRUE(m_database);
        // The store and the view are given the same change signal; it is a fixture member declared
        // before both and outlives them.
        m_store = std::make_unique<ServiceStore>(
            ServiceManager(*m_database, std::make_shared<ServiceProcessRunner>(), m_home.path(), launchctlPath()), &m_change);
        m_visibility.set(true);
        m_view = std::make_unique<ServicesView>(*m_store, m_visibility, m_prompter, m_clock, &m_change);
        m_view->resize(900, 700);
        m_view->show();
        // The test drives every refresh itself.
        m_view->refreshTimer().stop();
        // The tests start from an idle store, with any refresh begun by building or showing the
        // view already finished.
        ASSERT_TRUE(settle());
    }

    void TearDown() override
    {
        // The view was built on a reference to the store, so it goes first. Both are gone before
        // the jobs are booted out, so neither acts on the jobs disappearing.
        m_view.reset();
        m_store.reset();
        // No supervisor outlives the test.
        QDir jobs(m_home.filePath(QStringLiteral("run/velmora-launchd/jobs")));
        for (const QString& record : jobs.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            // A record's file name without its five-character ".json" ending is the job label: for
            // user 501, "com.example.tick.json" becomes "gui/501/com.example.tick". If the jobs
            // folder was never created, the list is empty and nothing is booted out.
            const QString target = QStringLiteral("gui/") + QString::number(::getuid()) + u'/' + record.chopped(5);
            QProcess::execute(launchctlPath(), {QStringLiteral("bootout"), target});
            // The exit code of bootout is not looked at; the job counts as gone once print fails
            // for the same target.
            EXPECT_TRUE(waitUntil(
                [&] { return QProcess::execute(launchctlPath(), {QStringLiteral("print"), target}) != 0; }, 20000));
        }
    }

    static QString launchctlPath() { return QStringLiteral(VELMORA_LAUNCHCTL_PATH); }

    /** No action and no refresh, including the refresh that an action's change notice asks for next. */
    bool settle() const
    {
        const auto idle = [&] { return !m_store->busy() && !m_store->refreshing(); };
        // One idle moment is not enough. When an action ends, its notice may still be queued;
        // processEvents() delivers it, which can start a refresh, and the next round waits for
        // that. The last idle() call catches a refresh started by the final round's events.
        for (int round = 0; round < 3; ++round) {
            if (!waitUntil(idle, 30000)) {
                return false;
            }
            QCoreApplication::processEvents();
        }
        return idle();
    }

    // Null when no sheet is open or when the sheet is another kind of dialog, so the tests use
    // null to mean that the add form has closed. An edit form opened from the inspector is reached
    // through editForm() instead.
    ServiceFormDialog* form() const { return qobject_cast<ServiceFormDialog*>(m_view->currentSheet()); }

    // The result points into the list the store hands out, so callers look a service up again by
    // name after an action rather than keep the pointer. With duplicate names the first one wins.
    const ManagedService* find(const QString& name) const
    {
        for (const ManagedService& service : m_store->services()) {
            if (service.name == name) {
                return &service;
            }
        }
        return nullptr;
    }

    /** Picks a row's menu item as a user would and waits for the action and its refresh. */
    void choose(const QString& name, const QString& item)
    {
        const ManagedService* service = find(name);
        ASSERT_NE(service, nullptr) << name.toStdString();
        std::unique_ptr<QMenu> menu(m_view->buildMenu(*service));
        for (QAction* action : menu->actions()) {
            if (action->text() == item) {
                // Triggering a disabled action does nothing in Qt, so without this check the
                // failure would show up later as an unchanged state.
                ASSERT_TRUE(action->isEnabled()) << item.toStdString();
                action->trigger();
                ASSERT_TRUE(settle());
                return;
            }
        }
        FAIL() << "no menu item " << item.toStdString();
    }

    // Syncs the view first so the row reflects the store's current state. An unknown service, or
    // one without a row because it is hidden, gives an empty string; `part` must be the object
    // name of a label in the row.
    QString rowText(const QString& name, const char* part)
    {
        m_view->sync();
        const ManagedService* service = find(name);
        ServiceRowWidget* row = service ? m_view->rowWidget(service->id) : nullptr;
        return row ? row->findChild<VelmoraLabel*>(QLatin1String(part))->text() : QString();
    }

    /** Refreshes until the row reads `state` with a listener on its port (the child needs a moment to bind). */
    bool waitForRow(const QString& name, const QString& state)
    {
        // The refreshes asked for here hold the services lock for moments; the next action waits for them.
        const auto settled = [&](bool reached) { return settle() && reached; };
        // The wait is an argument, so it finishes before settle() runs, and settle() runs even
        // when the wait timed out. The store is thus given time to go idle on both outcomes.
        return settled(waitUntil(
            [&] {
                // A tick is sent only while the store is idle, so polling does not pile refreshes
                // on top of each other.
                if (!m_store->refreshing() && !m_store->busy()) {
                    m_view->model().onTimerTick();
                }
                const ManagedService* service = find(name);
                if (!service) {
                    return false;
                }
                const ServiceStatus status = m_store->statuses().value(service->id);
                // The listener is required only for "実行中" on a service with a port. Any other
                // state, or a service without a port, passes on the label text alone.
                return rowText(name, "serviceRowState") == state
                       && (state != QStringLiteral("実行中") || !service->port || !status.listenerPIDs.isEmpty());
            },
            30000));
    }

    // The greeting is printed first so it can be looked for in the log. Then exec replaces the
    // shell, so the listener keeps the shell's PID. SO_REUSEADDR lets a restarted child bind the
    // same port again without delay. The script sits in single quotes, so neither it nor the
    // greeting may contain one.
    QString listenerCommand(quint16 port, const QString& greeting) const
    {
        return QStringLiteral("echo '") + greeting
               + QStringLiteral("'; exec /usr/bin/python3 -c 'import socket,time\n"
                                "s=socket.socket()\n"
                                "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                                "s.bind((\"127.0.0.1\",")
               + QString::number(port) + QStringLiteral("))\ns.listen()\ntime.sleep(600)'");
    }

    /** Fills the open add form in command mode and saves it; the form must close. */
    void addFromForm(const QString& name, const QString& command, std::optional<quint16> port)
    {
        m_view->setShowAdd(true);
        ServiceFormDialog* sheet = form();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(settle());
        QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("serviceNameField")), name);
        sheet->findChild<QPlainTextEdit*>(QStringLiteral("serviceCommandField"))->setPlainText(command);
        if (port) {
            QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("servicePortField")), QString::number(*port));
        }
        // Checked before the click, so a badly filled form fails here with its own message and not
        // as a timeout below.
        ASSERT_EQ(sheet->model().validationMessage(), std::nullopt);
        sheet->findChild<QAbstractButton*>(QStringLiteral("serviceFormSaveButton"))->click();
        // The message after the assertion is evaluated only on failure, when the form is still
        // open and `sheet` is still valid. After success the pointer must not be used.
        ASSERT_TRUE(waitUntil([&] { return form() == nullptr; }, 30000)) << sheet->model().formError().value_or(QString()).toStdString();
        ASSERT_TRUE(settle());
        EXPECT_FALSE(m_view->model().showAdd());
    }

    TempHome m_home;
    std::unique_ptr<DatabaseService> m_database;
    PostedChangeSignal m_change;
    WindowVisibility m_visibility;
    RecordingPrompter m_prompter;
    FakeClock m_clock;
    std::unique_ptr<ServiceStore> m_store;
    std::unique_ptr<ServicesView> m_view;
};

TEST_F(ServicesEndToEnd, OwnService_FromTheFormThroughTheRowActionsToRemoval)
{
    const quint16 port = freePort();
    addFromForm(QStringLiteral("web"), listenerCommand(port, QStringLiteral("hello from web")), port);
    EXPECT_EQ(m_store->notice(), QStringLiteral("登録しました。プロセスの開始・停止は行っていません。"));
    // Saving only registers the service, so its row has to read as stopped until it is started
    // below.
    EXPECT_EQ(rowText(QStringLiteral("web"), "serviceRowState"), QStringLiteral("停止中"));
    EXPECT_EQ(rowText(QStringLiteral("web"), "serviceRowPort"), QStringLiteral("ポート ") + QString::number(port));

    choose(QStringLiteral("web"), QStringLiteral("開始"));
    EXPECT_EQ(m_store->notice(), QStringLiteral("開始を要求しました。"));
    ASSERT_TRUE(waitForRow(QStringLiteral("web"), QStringLiteral("実行中")));
    // A copy, because the PID from before the restart is compared with the new one afterwards.
    const ServiceStatus running = m_store->statuses().value(find(QStringLiteral("web"))->id);
    ASSERT_TRUE(running.pid);
    EXPECT_EQ(rowText(QStringLiteral("web"), "serviceRowPid"), QStringLiteral("PID ") + QString::number(*running.pid));

    choose(QStringLiteral("web"), QStringLiteral("再起動"));
    EXPECT_EQ(m_store->notice(), QStringLiteral("再起動を要求しました。"));
    ASSERT_TRUE(waitForRow(QStringLiteral("web"), QStringLiteral("実行中")));
    // The row reads "実行中" before and after the restart, so only a different PID shows that the
    // process was replaced.
    EXPECT_NE(m_store->statuses().value(find(QStringLiteral("web"))->id).pid, running.pid);

    // A port held by a listener of this test: the guard refuses the start and names the holder.
    QTcpServer holder;
    // The listener belongs to this process, so the expected holder is getpid(). It stays in scope
    // to the end of the test and keeps the port taken.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    addFromForm(QStringLiteral("other"), listenerCommand(holder.serverPort(), QStringLiteral("never")), holder.serverPort());
    EXPECT_EQ(rowText(QStringLiteral("other"), "serviceRowState"), QStringLiteral("ほかのプロセスがポートを使用中"));
    EXPECT_EQ(rowText(QStringLiteral("other"), "serviceRowPid"), QStringLiteral("PID ") + QString::number(::getpid()));
    {
        std::unique_ptr<QMenu> menu(m_view->buildMenu(*find(QStringLiteral("other"))));
        EXPECT_FALSE(menu->actions().at(3)->isEnabled()); // "開始"
    }
    // No alert may be left over, or the wait below would accept an old one. The streamed message
    // is evaluated only when an alert exists.
    ASSERT_EQ(m_prompter.openAlert(), nullptr) << m_prompter.openAlert()->alert.message.toStdString();
    // The menu item is disabled, so the start goes straight to the model to reach the check that
    // lies behind the menu.
    m_view->model().start(*find(QStringLiteral("other")));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(waitUntil([&] { return m_prompter.openAlert() != nullptr; }));
    EXPECT_EQ(m_prompter.openAlert()->alert.message, QStringLiteral("ポート") + QString::number(holder.serverPort())
                                                         + QStringLiteral("はPID ") + QString::number(::getpid())
                                                         + QStringLiteral("が使用中です。開始・停止は行っていません。"));
    ASSERT_TRUE(m_prompter.answer(QStringLiteral("OK")));

    // Hide, list the hidden ones, show again.
    choose(QStringLiteral("web"), QStringLiteral("一覧から非表示"));
    EXPECT_EQ(m_store->notice(), QStringLiteral("非表示にしました。実行は継続します。"));
    // Hiding removes the row but not the service: find() still returns it.
    EXPECT_EQ(m_view->rowWidget(find(QStringLiteral("web"))->id), nullptr);
    m_view->findChild<QCheckBox*>(QStringLiteral("servicesShowHiddenToggle"))->setChecked(true);
    EXPECT_FALSE(rowText(QStringLiteral("web"), "serviceRowState").isEmpty());
    choose(QStringLiteral("web"), QStringLiteral("再表示"));
    EXPECT_EQ(m_store->notice(), QStringLiteral("再表示しました。"));

    // A running own service must stop before removal; then the confirmation removes it, logs kept.
    {
        std::unique_ptr<QMenu> menu(m_view->buildMenu(*find(QStringLiteral("web"))));
        // The removal item is the last one in the menu.
        EXPECT_FALSE(menu->actions().last()->isEnabled());
    }
    choose(QStringLiteral("web"), QStringLiteral("停止"));
    EXPECT_EQ(m_store->notice(), QStringLiteral("停止しました。自動起動の有効設定は変更していません。"));
    EXPECT_EQ(rowText(QStringLiteral("web"), "serviceRowState"), QStringLiteral("停止中"));
    // The service and its log path are taken before the removal, since find() returns null
    // afterwards while the log file is still checked.
    const ManagedService web = *find(QStringLiteral("web"));
    const QString log = m_store->manager().outputPath(web, false);
    EXPECT_TRUE(readFile(log).contains("hello from web"));
    choose(QStringLiteral("web"), QStringLiteral("登録を削除…"));
    ASSERT_NE(m_prompter.openAlert(), nullptr);
    EXPECT_EQ(m_prompter.openAlert()->alert.message, QStringLiteral("先にサービスを停止してください。生成した起動設定は削除しますが、ログは残します。"));
    // The button text is built from the service name, here "web" followed by "を削除". Nothing is
    // removed until this answer is given.
    ASSERT_TRUE(m_prompter.answer(QStringLiteral("webを削除")));
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_store->notice(), QStringLiteral("登録を削除しました。ログは残しています。"));
    EXPECT_EQ(find(QStringLiteral("web")), nullptr);
    EXPECT_TRUE(QFile::exists(log));
}

TEST_F(ServicesEndToEnd, ImportedAgent_FromTheFormWithItsXmlEditedInTheInspector)
{
    const QString agent = m_home.filePath(QStringLiteral("Library/LaunchAgents/com.example.tick.plist"));
    const QString out = m_home.filePath(QStringLiteral("tick.log"));
    // Written before the import mode is opened, so the picker can list it. The sleep keeps the
    // agent running long enough to be inspected, edited and stopped.
    writeFile(agent, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                     "<key>Label</key><string>com.example.tick</string>"
                                     "<key>ProgramArguments</key><array><string>/bin/sh</string><string>-c</string>"
                                     "<string>echo tick; sleep 600</string></array><key>RunAtLoad</key><true/>"
                                     "<key>StandardOutPath</key><string>")
                      + out + QStringLiteral("</string></dict></plist>\n"))
                         .toUtf8());

    m_view->setShowAdd(true);
    ServiceFormDialog* sheet = form();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QAbstractButton*>(QStringLiteral("serviceModeImport"))->click();
    // The picker fills asynchronously. With one agent in the temporary home two entries are
    // expected, and the agent is the one at index 1.
    ASSERT_TRUE(waitUntil([&] { return sheet->findChild<QComboBox*>(QStringLiteral("serviceAgentPicker"))->count() == 2; }));
    auto* picker = sheet->findChild<QComboBox*>(QStringLiteral("serviceAgentPicker"));
    // Qt emits activated() only for a user's choice, not for an index set from code, so the signal
    // is sent by hand.
    emit picker->activated(1);
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("serviceNameField")), QStringLiteral("Tick"));
    sheet->findChild<QAbstractButton*>(QStringLiteral("serviceFormSaveButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return form() == nullptr; }, 30000));
    ASSERT_TRUE(settle());
    ASSERT_NE(find(QStringLiteral("Tick")), nullptr);
    EXPECT_EQ(rowText(QStringLiteral("Tick"), "serviceRowLogin"), QStringLiteral("LaunchAgent オン"));

    // Started from the row: its output shows in the inspector's tail.
    choose(QStringLiteral("Tick"), QStringLiteral("開始"));
    ASSERT_TRUE(waitForRow(QStringLiteral("Tick"), QStringLiteral("実行中")));
    m_view->model().setDetail(*find(QStringLiteral("Tick")));
    auto* inspector = qobject_cast<ServiceInspectorDialog*>(m_view->currentSheet());
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            // A new read starts only after the previous one has ended. Polling is needed because
            // the output reaches the file some time after the start.
            if (!inspector->model().readingLog()) {
                inspector->model().onLogTick();
            }
            return inspector->model().logText().contains(QStringLiteral("tick"));
        },
        30000));

    // A running agent may be edited but its XML is refused until it stops.
    inspector->openEditForm();
    ServiceFormDialog* edit = inspector->editForm();
    ASSERT_NE(edit, nullptr);
    auto* xml = edit->findChild<QPlainTextEdit*>(QStringLiteral("serviceXmlEditor"));
    ASSERT_TRUE(xml->toPlainText().contains(QStringLiteral("echo tick")));
    xml->setPlainText(xml->toPlainText().replace(QStringLiteral("echo tick"), QStringLiteral("echo tock")));
    edit->model().save();
    // A refused save leaves the form open with the edited text, so the same form can be saved
    // again once the agent has stopped.
    ASSERT_TRUE(waitUntil([&] { return edit->model().formError().has_value(); }, 30000));
    EXPECT_EQ(edit->model().formError(), QStringLiteral("設定を保存する前にLaunchAgentを停止してください。保存後に「開始」で反映できます。"));
    // The refusal is reported in the form alone and does not become an error of the store.
    EXPECT_FALSE(m_store->error());
    ASSERT_TRUE(settle());
    inspector->findChild<QAbstractButton*>(QStringLiteral("stopButton"))->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(inspector->model().stateTitle(), QStringLiteral("停止中"));

    // Read before the second save, because the backup must match the file as it was, byte for
    // byte.
    const QByteArray before = readFile(agent);
    edit->model().save();
    ASSERT_TRUE(waitUntil([&] { return inspector->editForm() == nullptr; }, 30000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(readFile(agent + QStringLiteral(".velmora-backup")), before);
    EXPECT_TRUE(readFile(agent).contains("echo tock"));
    // The open inspector has to show the saved command too, not the one it was opened with.
    EXPECT_TRUE(inspector->model().service().command.contains(QStringLiteral("echo tock")));

    // A form opened before the file changed on disk refuses to overwrite it.
    inspector->openEditForm();
    // The earlier edit form has closed, so both the form and its editor are fetched anew.
    edit = inspector->editForm();
    ASSERT_NE(edit, nullptr);
    // The order matters: the form has already loaded "echo tock" when the file on disk changes to
    // "echo tack", so its save starts from outdated text.
    writeFile(agent, QByteArray(readFile(agent)).replace("tock", "tack"));
    xml = edit->findChild<QPlainTextEdit*>(QStringLiteral("serviceXmlEditor"));
    xml->setPlainText(xml->toPlainText().replace(QStringLiteral("echo tock"), QStringLiteral("echo mine")));
    edit->model().save();
    ASSERT_TRUE(waitUntil([&] { return edit->model().formError().has_value(); }, 30000));
    EXPECT_EQ(edit->model().formError(), QStringLiteral("元のplistが変更されました。編集画面を開き直してください。"));
    // The change made on disk survives, which shows that the refused save wrote nothing over it.
    EXPECT_TRUE(readFile(agent).contains("tack"));
}

} // namespace
} // namespace velmora::test
