#include "ServicesFixture.h"

#include "../kit/FocusRingProbe.h"
#include "ui/kit/VelmoraLogViewer.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/servicesview/ServiceFormDialog.h"
#include "ui/servicesview/ServiceInspectorDialog.h"
#include "ui/servicesview/ServiceInspectorModel.h"
#include "ui/tray/PopoverSwitch.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <sys/stat.h>

namespace velmora::test {
namespace {

using LogRead = ServiceInspectorModel::LogRead;

/** Log reads that return only when the test says so, in the order it picks. */
class ManualLogRunner
{
public:
    struct Pending
    {
        std::function<LogRead()> read;
        QPointer<QObject> context;
        std::function<void(LogRead)> done;
    };

    ServiceInspectorModel::LogRunner runner()
    {
        return [this](std::function<LogRead()> read, QObject* context, std::function<void(LogRead)> done) {
            pending.append({std::move(read), context, std::move(done)});
        };
    }

    /** Runs the read at `index` (on this thread) and delivers it, as a worker and the event loop would. */
    void finish(int index)
    {
        Pending job = pending.takeAt(index);
        const LogRead outcome = job.read();
        if (job.context) {
            job.done(outcome);
        }
    }

    QList<Pending> pending;
};

class ServiceInspectorTest : public ServicesFixture
{
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        m_visibility.set(true);
        m_web = own(QStringLiteral("web"), 8080);
        manager().registerService(m_web);
        const QString path = writeAgent(QStringLiteral("com.example.agent"),
                                        QStringLiteral("<key>StandardOutPath</key><string>")
                                            + m_home.filePath(QStringLiteral("agent.out.log"))
                                            + QStringLiteral("</string>"));
        m_agent = manager().importAgent(path, QStringLiteral("Agent"), std::nullopt);
    }

    std::unique_ptr<ServiceInspectorDialog> inspector(const ManagedService& service)
    {
        auto sheet = std::make_unique<ServiceInspectorDialog>(*m_store, m_visibility, m_clock, m_prompter, service,
                                                              m_home.path(), nullptr, m_logs.runner());
        return sheet;
    }

    QString logPath(const ManagedService& service, bool errorStream = false) const
    {
        return manager().outputPath(service, errorStream);
    }

    /** The sheet open and active, its log read, its two disclosures open, so every control is there. */
    std::unique_ptr<ServiceInspectorDialog> openedInspector(const ManagedService& service)
    {
        auto sheet = inspector(service);
        sheet->open();
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        readLogs();
        for (const char* toggle : {"serviceOptionsToggle", "serviceTechnicalToggle"}) {
            sheet->findChild<QAbstractButton*>(QLatin1String(toggle))->setChecked(true);
        }
        QCoreApplication::processEvents();
        return sheet;
    }

    void readLogs()
    {
        while (!m_logs.pending.isEmpty()) {
            m_logs.finish(0);
        }
    }

    /** Presses Tab from the focused control until `target` has the focus, as a keyboard user gets there. */
    static bool tabTo(QWidget* target)
    {
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }

    static QString focusName()
    {
        const QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() + u' ' + QLatin1String(focused->metaObject()->className()) : QStringLiteral("none");
    }

    ManagedService m_web;
    ManagedService m_agent;
    ManualLogRunner m_logs;
};

TEST_F(ServiceInspectorTest, EnableRules_FollowStateAndKind)
{
    ManagedService held = own(QStringLiteral("held"), 6060);
    ManagedService broken = own(QStringLiteral("broken"));
    ManagedService stopped = own(QStringLiteral("stopped"));
    for (const ManagedService& service : {held, broken, stopped}) {
        manager().registerService(service);
    }
    setLoaded(m_web, 100);
    setLoaded(m_agent, 200);
    setListeners(6060, {300, 301});
    setUnreadable(broken);
    refresh();

    struct Expected
    {
        bool start, stop, edit, login, remove, stopHints;
        std::optional<QString> hint;
    };
    const QString elsewhere = QStringLiteral("このプロセスは、この登録からは操作できません。");
    const std::pair<ManagedService, Expected> cases[] = {
        {m_web, {false, true, false, true, false, true, std::nullopt}},
        {m_agent, {false, true, true, true, true, false, std::nullopt}},
        {held, {false, false, true, true, true, false, elsewhere}},
        {broken, {false, false, true, false, true, false, QStringLiteral("操作する前にサービスの状態を更新してください。")}},
        {stopped, {true, false, true, true, true, false, std::nullopt}},
    };
    for (const auto& [service, expected] : cases) {
        SCOPED_TRACE(service.name.toStdString());
        ServiceInspectorModel model(*m_store, m_visibility, m_clock, service, m_logs.runner());
        EXPECT_EQ(model.startShown(), expected.start);
        EXPECT_EQ(model.stopEnabled(), expected.stop);
        EXPECT_EQ(model.restartEnabled(), expected.stop);
        EXPECT_EQ(model.editEnabled(), expected.edit);
        EXPECT_EQ(model.autoStartEnabled(), expected.login);
        EXPECT_EQ(model.removeEnabled(), expected.remove);
        EXPECT_EQ(model.showsStopHints(), expected.stopHints);
        EXPECT_EQ(model.controlHint(), expected.hint);
        EXPECT_EQ(model.editToolTip(), service.isImported() ? QStringLiteral("名前・ポート・LaunchAgent設定を編集")
                                                            : QStringLiteral("コマンドを編集する前にサービスを停止"));
    }

    // Without any status: checking, no start, stop and the switch disabled, the "elsewhere" hint.
    ServiceInspectorModel fresh(*m_store, m_visibility, m_clock, own(QStringLiteral("fresh")), m_logs.runner());
    EXPECT_EQ(fresh.stateTitle(), QStringLiteral("確認中…"));
    EXPECT_FALSE(fresh.startShown());
    EXPECT_FALSE(fresh.stopEnabled());
    EXPECT_FALSE(fresh.autoStartEnabled());
    EXPECT_EQ(fresh.controlHint(), elsewhere);
    EXPECT_EQ(fresh.pidText(), QStringLiteral("未検出"));
    EXPECT_FALSE(fresh.listenersText());

    // The listeners row shows only when it says more than the process id.
    ServiceInspectorModel web(*m_store, m_visibility, m_clock, m_web, m_logs.runner());
    EXPECT_EQ(web.pidText(), QStringLiteral("100"));
    EXPECT_EQ(web.listenersText(), QStringLiteral("未検出"));
    setListeners(8080, {100});
    refresh();
    EXPECT_FALSE(web.listenersText());
    ServiceInspectorModel external(*m_store, m_visibility, m_clock, held, m_logs.runner());
    EXPECT_EQ(external.listenersText(), QStringLiteral("300, 301"));
    EXPECT_EQ(external.exitCodeText(), QStringLiteral("未検出"));

    // Texts by kind; the platform word replaces the desktop's name.
    EXPECT_EQ(web.autoStartTitle(), QStringLiteral("ログイン時に起動"));
    EXPECT_EQ(web.autoStartHelp(), QStringLiteral("ログイン時にサービスを開始します。「停止」ではこの設定は変わりません。"));
    EXPECT_EQ(web.optionNote(), QStringLiteral("終了後に再起動：オン"));
    ServiceInspectorModel agent(*m_store, m_visibility, m_clock, m_agent, m_logs.runner());
    EXPECT_EQ(agent.autoStartTitle(), QStringLiteral("LaunchAgentを有効にする"));
    EXPECT_EQ(agent.optionNote(), QStringLiteral("元のLaunchAgentと再起動設定を使用します。"));
    EXPECT_EQ(agent.removalMessage(), QStringLiteral("一覧から除外し、今後の自動取り込みを止めます。元のplistと実行状態は変わりません。「追加」から再登録できます。"));
    EXPECT_EQ(agent.summary(), QStringLiteral("sleep 600"));
}

TEST_F(ServiceInspectorTest, Sheet_FollowsTheRecordAndClosesWhenItIsGone)
{
    refresh();
    auto sheet = inspector(m_web);
    // The bounds it asks for; on a screen shorter than them it opens shorter (SheetScreenFitTest).
    EXPECT_EQ(sheet->maximumHeight(), 940);
    sheet->open();
    EXPECT_EQ(sheet->width(), 720);
    EXPECT_FALSE(sheet->findChild<VelmoraPrimaryButton*>(QStringLiteral("startButton"))->isHidden());
    EXPECT_FALSE(sheet->findChild<VelmoraSecondaryButton*>(QStringLiteral("stopButton"))->isEnabled());

    // A rename made elsewhere shows at once.
    ManagedService renamed = m_web;
    renamed.name = QStringLiteral("web renamed");
    manager().update(renamed);
    refresh();
    EXPECT_EQ(sheet->model().service().name, QStringLiteral("web renamed"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("serviceInspectorName"))->text(), QStringLiteral("web renamed"));

    // Copy puts the full command on the clipboard.
    sheet->findChild<QAbstractButton*>(QStringLiteral("copyCommandButton"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), m_web.command);

    // Start runs with the record as it is now and names it in the notice.
    sheet->findChild<VelmoraPrimaryButton*>(QStringLiteral("startButton"))->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_store->notice(), QStringLiteral("web renamed：開始を要求しました。"));
    EXPECT_TRUE(sheet->findChild<VelmoraPrimaryButton*>(QStringLiteral("startButton"))->isHidden());
    EXPECT_TRUE(sheet->findChild<VelmoraSecondaryButton*>(QStringLiteral("stopButton"))->isEnabled());
    EXPECT_FALSE(sheet->findChild<VelmoraSecondaryButton*>(QStringLiteral("editButton"))->isEnabled());
    sheet->findChild<VelmoraSecondaryButton*>(QStringLiteral("restartButton"))->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_store->notice(), QStringLiteral("web renamed：再起動を要求しました。"));

    // The switch does not move by itself; it follows the store.
    auto* login = sheet->findChild<PopoverSwitch*>(QStringLiteral("loginToggleSwitch"));
    EXPECT_FALSE(login->isOn());
    login->click();
    EXPECT_FALSE(login->isOn());
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_store->notice(), QStringLiteral("自動起動の有効設定を更新しました。現在のプロセスは変更していません。"));
    EXPECT_TRUE(login->isOn());
    EXPECT_TRUE(QFile::exists(manager().loginPlist(m_web)));

    auto* hide = sheet->findChild<QAbstractButton*>(QStringLiteral("hideButton"));
    EXPECT_EQ(hide->text(), QStringLiteral("一覧から非表示"));
    hide->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(hide->text(), QStringLiteral("一覧に再表示"));

    // A failed refresh publishes nothing and keeps the sheet; a list without the record closes it.
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    manager().stop(m_web);
    ManagedService gone = m_web;
    manager().remove(gone);
    refresh();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ServiceInspectorTest, Keyboard_ThePressedControlKeepsTheFocusOrHandsItToTheOneInItsPlace)
{
    writeFile(logPath(m_web), "listening\n");
    const struct
    {
        const char* what;
        bool running;
        const char* pressed;
        const char* focused;
    } presses[] = {
        {"開始 gives way to 停止", false, "startButton", "stopButton"},
        {"停止 gives way to 開始", true, "stopButton", "startButton"},
        {"再起動", true, "restartButton", "restartButton"},
        {"ログイン時に起動", false, "loginToggleSwitch", "loginToggleSwitch"},
        {"一覧から非表示", false, "hideButton", "hideButton"},
        {"the log's refresh", false, "refreshLogButton", "refreshLogButton"},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        if (press.running) {
            setLoaded(m_web, 100);
        } else {
            setUnloaded(m_web);
        }
        refresh();
        auto sheet = openedInspector(m_web);
        auto* pressed = sheet->findChild<QWidget*>(QLatin1String(press.pressed));
        auto* focused = sheet->findChild<QWidget*>(QLatin1String(press.focused));
        ASSERT_TRUE(pressed && focused);
        sheet->findChild<QWidget*>(QStringLiteral("serviceInspectorCloseButton"))->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tabTo(pressed)) << focusName().toStdString();
        // Where the keyboard brought the view: the work moves neither the focus nor the view.
        const QScrollBar* scrolled = sheet->findChild<QScrollArea*>(QStringLiteral("serviceInspectorScroll"))->verticalScrollBar();
        const int position = scrolled->value();

        QTest::keyClick(pressed, Qt::Key_Space);
        readLogs();
        ASSERT_TRUE(settle());
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), focused) << focusName().toStdString();
        EXPECT_EQ(scrolled->value(), position);
        const ShownStop shown = measureShownStop(*sheet, *focused);
        EXPECT_TRUE(shown.shows()) << shown.changedPixels << " px, on screen " << shown.onScreen;
    }
}

// The log's refresh and copy are disabled while each live load runs and get the focus back when it ends. A
// user who scrolled the sheet with the mouse to read its settings stays there through every load; only the
// keyboard moving the focus to the button brings it back into view.
TEST_F(ServiceInspectorTest, LiveLog_LoadsLeaveTheViewWhereTheMouseScrolledIt)
{
    QByteArray lines;
    for (int i = 0; i < 200; ++i) {
        lines += "line " + QByteArray::number(i) + '\n';
    }
    writeFile(logPath(m_web), lines);
    setLoaded(m_web, 100);
    refresh();
    for (const char* name : {"refreshLogButton", "copyLogButton"}) {
        SCOPED_TRACE(name);
        auto sheet = openedInspector(m_web);
        auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("serviceInspectorScroll"));
        auto* button = sheet->findChild<QWidget*>(QLatin1String(name));
        ASSERT_TRUE(scroll && button);
        QWidget* close = sheet->findChild<QWidget*>(QStringLiteral("serviceInspectorCloseButton"));
        close->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tabTo(button)) << focusName().toStdString();
        const auto buttonInView = [&] {
            const QRect shown(button->mapTo(scroll->viewport(), QPoint()), button->size());
            return scroll->viewport()->rect().contains(shown);
        };
        ASSERT_TRUE(buttonInView());

        // The wheel over the cards, down to the settings below the log.
        const QPoint over = scroll->viewport()->rect().center();
        for (int notch = 0; notch < 8; ++notch) {
            QWheelEvent wheel(QPointF(over), QPointF(scroll->viewport()->mapToGlobal(over)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(scroll->viewport(), &wheel);
        }
        const int readingAt = scroll->verticalScrollBar()->value();
        ASSERT_FALSE(buttonInView()) << "the wheel did not scroll the button away: " << readingAt;

        for (int load = 0; load < 4; ++load) {
            SCOPED_TRACE(load);
            writeFile(logPath(m_web), lines + "load " + QByteArray::number(load) + '\n');
            sheet->model().onLogTick();
            QCoreApplication::processEvents();
            ASSERT_FALSE(button->isEnabled()) << "the load did not disable the button";
            readLogs();
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), button) << focusName().toStdString();
            EXPECT_EQ(scroll->verticalScrollBar()->value(), readingAt);
        }

        // Shift+Tab away and Tab back: the keyboard's move brings the button into view again.
        QTest::keyClick(button, Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button) << focusName().toStdString();
        EXPECT_TRUE(buttonInView()) << scroll->verticalScrollBar()->value();
    }
}

TEST_F(ServiceInspectorTest, TabStops_EachShowsItsFocusOnScreenInBothAppearances)
{
    writeFile(logPath(m_web), "listening\n");
    setLoaded(m_web, 100);
    refresh();
    AppAppearance appearance;
    for (const AppearanceMode mode : AppAppearance::modes) {
        SCOPED_TRACE(AppAppearance::name(mode));
        appearance.set(mode);
        auto sheet = openedInspector(m_web);
        QWidget* close = sheet->findChild<QWidget*>(QStringLiteral("serviceInspectorCloseButton"));
        // The first lap leaves the cards scrolled to their end; on the second the Tab from the header has to
        // bring the log's controls back into view.
        for (int lap = 0; lap < 2; ++lap) {
            SCOPED_TRACE(lap == 0 ? "first lap" : "second lap");
            const QList<ShownStop> stops = walkShownStops(*sheet, *close);
            QStringList names;
            for (const ShownStop& stop : stops) {
                names.append(stop.widget->objectName());
            }
            for (const char* name : {"stopButton", "restartButton", "stdoutSegmentButton", "logOptionsButton",
                                     "refreshLogButton", "logTextView", "serviceOptionsToggle", "loginToggleSwitch",
                                     "hideButton", "copyCommandButton"}) {
                EXPECT_TRUE(names.contains(QLatin1String(name))) << name << " missing from " << names.join(u", ").toStdString();
            }
            EXPECT_EQ(hiddenStops(stops), QString());
        }
        // Shift+Tab from the header reaches the last card's last control and brings it into view.
        sheet->findChild<QScrollArea*>(QStringLiteral("serviceInspectorScroll"))->verticalScrollBar()->setValue(0);
        close->setFocus(Qt::TabFocusReason);
        QTest::keyClick(close, Qt::Key_Backtab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        const ShownStop last = measureShownStop(*sheet, *QApplication::focusWidget());
        EXPECT_TRUE(last.shows()) << focusName().toStdString() << ": " << last.changedPixels << " px, on screen "
                                  << last.onScreen;
    }
}

/** How far the darkest ink (the label, not the edge) stays from each side of `button` as drawn. */
QMargins serviceButtonInkMargins(QWidget& button)
{
    const QImage image = button.grab().toImage();
    const int y0 = image.height() / 4;
    int left = image.width();
    int right = -1;
    for (int y = y0; y < image.height() - y0; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)).lightness() < 90) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, 0, image.width() - 1 - right, 0};
}

TEST_F(ServiceInspectorTest, HideAndRemoveButtons_HaveThePaddingAndHeightOfTheSheetsOtherButtons)
{
    refresh();
    auto sheet = inspector(m_web);
    sheet->open();
    QCoreApplication::processEvents();
    auto* edit = sheet->findChild<QAbstractButton*>(QStringLiteral("editButton"));
    auto* technical = sheet->findChild<QAbstractButton*>(QStringLiteral("serviceTechnicalToggle"));
    ASSERT_TRUE(edit && technical);
    ASSERT_TRUE(edit->isEnabled());
    technical->click();
    QCoreApplication::processEvents();
    const QMargins editInk = serviceButtonInkMargins(*edit);
    ASSERT_LT(editInk.left(), edit->width() / 2) << "no label ink found";
    for (const char* name : {"hideButton", "removeButton"}) {
        SCOPED_TRACE(name);
        auto* button = sheet->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible());
        EXPECT_EQ(button->height(), edit->height());
        const QMargins ink = serviceButtonInkMargins(*button);
        EXPECT_NEAR(ink.left(), editInk.left(), 2);
        EXPECT_NEAR(ink.right(), editInk.right(), 2);
    }
}

TEST_F(ServiceInspectorTest, LongName_TakesTwoLinesCutAtTheEndClearOfTheCloseButton)
{
    ManagedService long_ = own(QStringLiteral("データベースの夜間バックアップとログの圧縮と古いスナップショットの削除を行う")
                               + QStringLiteral("非常に長い名前のサービスで、二行に収まらないほどの長さがあります")
                                   .repeated(3),
                               7070);
    manager().registerService(long_);
    refresh();
    auto sheet = inspector(long_);
    sheet->open();
    QCoreApplication::processEvents();
    auto* name = sheet->findChild<QLabel*>(QStringLiteral("serviceInspectorName"));
    auto* close = sheet->findChild<QWidget*>(QStringLiteral("serviceInspectorCloseButton"));
    ASSERT_TRUE(name && close);
    const QStringList lines = name->text().split(u'\n');
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…"))) << name->text().toStdString();
    EXPECT_EQ(name->toolTip(), long_.name);
    for (const QString& line : lines) {
        EXPECT_LE(name->fontMetrics().horizontalAdvance(line), name->width());
    }
    EXPECT_GE(name->height(), 2 * name->fontMetrics().lineSpacing());
    EXPECT_LE(name->mapTo(sheet.get(), QPoint(name->width(), 0)).x() + 12, close->mapTo(sheet.get(), QPoint(0, 0)).x());
}

TEST_F(ServiceInspectorTest, Removal_ClosesOnlyWhenItSucceeds)
{
    setLoaded(m_web, 100);
    refresh();
    auto sheet = inspector(m_web);
    sheet->open();
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    // An own loaded service: the button is disabled; the manager would refuse anyway.
    EXPECT_FALSE(sheet->findChild<QAbstractButton*>(QStringLiteral("removeButton"))->isEnabled());
    sheet->model().setRemoving(true);
    sheet->model().confirmRemoval();
    ASSERT_TRUE(settle());
    waitUntil([] { return false; }, 20);
    EXPECT_EQ(finished.count(), 0);
    ASSERT_NE(m_prompter.openAlert(), nullptr);
    EXPECT_EQ(m_prompter.openAlert()->alert.message, QStringLiteral("削除する前にサービスを停止してください。"));
    ASSERT_TRUE(m_prompter.answer(QStringLiteral("OK")));

    auto agentSheet = inspector(m_agent);
    agentSheet->open();
    QSignalSpy agentFinished(agentSheet.get(), &QDialog::finished);
    agentSheet->findChild<QAbstractButton*>(QStringLiteral("removeButton"))->click();
    const Prompter::Alert asked = m_prompter.openAlert()->alert;
    EXPECT_EQ(asked.title, QStringLiteral("Agentを削除しますか？"));
    EXPECT_EQ(asked.buttons.at(Prompter::indexOf(asked, Prompter::ButtonRole::Destructive)).title, QStringLiteral("登録を削除"));
    ASSERT_TRUE(m_prompter.answer(QStringLiteral("登録を削除")));
    ASSERT_TRUE(waitForCount(agentFinished, 1, 20000));
    EXPECT_EQ(m_store->notice(), QStringLiteral("登録を削除しました。ログは残しています。"));
    EXPECT_TRUE(QFile::exists(*m_agent.importedPlistPath)); // only excluded from the list
}

TEST_F(ServiceInspectorTest, Alert_WaitsForTheEditFormToClose)
{
    refresh();
    auto sheet = inspector(m_web);
    sheet->open();
    sheet->openEditForm();
    ASSERT_NE(sheet->editForm(), nullptr);
    EXPECT_TRUE(sheet->model().editing());
    m_store->setError(QStringLiteral("failed meanwhile"));
    EXPECT_EQ(m_prompter.openAlert(), nullptr);
    sheet->editForm()->reject(); // untouched: closes at once
    ASSERT_TRUE(waitUntil([&] { return m_prompter.openAlert() != nullptr; }));
    EXPECT_EQ(m_prompter.openAlert()->alert.title, QStringLiteral("サービスの操作に失敗しました"));
    EXPECT_EQ(m_prompter.openAlert()->alert.message, QStringLiteral("failed meanwhile"));
    ASSERT_TRUE(m_prompter.dismiss());
    EXPECT_FALSE(m_store->error());
}

TEST_F(ServiceInspectorTest, LogTail_OnlyTheNewestReadStoresAndTicksNeverOverlap)
{
    refresh();
    writeFile(logPath(m_web), "out line\n");
    writeFile(logPath(m_web, true), "err line\n");
    ServiceInspectorModel model(*m_store, m_visibility, m_clock, m_web, m_logs.runner());
    model.appear();
    ASSERT_EQ(m_logs.pending.size(), 1);
    EXPECT_TRUE(model.readingLog());
    model.onLogTick(); // a read is in flight: nothing new starts
    EXPECT_EQ(m_logs.pending.size(), 1);
    m_logs.finish(0);
    EXPECT_FALSE(model.readingLog());
    EXPECT_EQ(model.logText(), QStringLiteral("out line\n"));
    EXPECT_EQ(model.logUpdatedAt(), m_clock.now());

    // stdout -> stderr -> stdout quickly: only the last read stores, whatever order they return in.
    model.setStream(LogStream::Stderr);
    EXPECT_EQ(model.logText(), QString()); // never read yet: shown at once as empty
    model.setStream(LogStream::Stdout);
    EXPECT_EQ(model.logText(), QStringLiteral("out line\n")); // the stored text shows at once
    ASSERT_EQ(m_logs.pending.size(), 2);
    writeFile(logPath(m_web), "out line\nmore\n");
    m_logs.finish(1);
    EXPECT_FALSE(model.readingLog());
    m_logs.finish(0); // the stale stderr read
    EXPECT_FALSE(model.readingLog());
    model.setStream(LogStream::Stderr);
    EXPECT_EQ(model.logText(), QString()) << "a stale read stored its text";
    m_logs.finish(0);
    EXPECT_EQ(model.logText(), QStringLiteral("err line\n"));
    model.setStream(LogStream::Stdout);
    m_logs.finish(0);
    EXPECT_EQ(model.logText(), QStringLiteral("out line\nmore\n"));

    // Ticks read only while visible and live; live turning on reads at once.
    model.setLive(false);
    model.onLogTick();
    EXPECT_TRUE(m_logs.pending.isEmpty());
    model.setLive(true);
    ASSERT_EQ(m_logs.pending.size(), 1);
    m_logs.finish(0);
    m_visibility.set(false);
    model.onLogTick();
    EXPECT_TRUE(m_logs.pending.isEmpty());
    m_visibility.set(true);
    model.onLogTick();
    EXPECT_EQ(m_logs.pending.size(), 1);
    m_logs.finish(0);
}

TEST_F(ServiceInspectorTest, LogTail_RotatedTruncatedMissingAndBadFiles)
{
    refresh();
    auto sheet = inspector(m_web);
    ServiceInspectorModel& model = sheet->model();
    VelmoraLogViewer* viewer = sheet->logViewer();
    const auto read = [&] {
        model.reloadLog();
        m_logs.finish(static_cast<int>(m_logs.pending.size()) - 1);
    };

    // No file yet: the notice is shown as content, with no size beside it.
    auto* size = viewer->findChild<QLabel*>(QStringLiteral("logSizeLabel"));
    ASSERT_NE(size, nullptr);
    read();
    EXPECT_EQ(model.logText(), QStringLiteral("出力はまだありません。"));
    EXPECT_FALSE(model.logError());
    EXPECT_EQ(viewer->text(), model.logText());
    EXPECT_TRUE(size->isHidden()) << size->text().toStdString();

    // Larger than the window: only the last 65,536 bytes; a character cut at the start is replaced.
    QByteArray big(70000, 'a');
    big.replace(70004 - 65536 - 1, 3, "\xe3\x81\x82"); // the window starts on its second byte
    writeFile(logPath(m_web), big + "tail");
    read();
    EXPECT_TRUE(model.logText().startsWith(QChar(0xFFFD)));
    EXPECT_EQ(model.logText().count(u'a'), 65536 - 2 - 4 + 1); // 'tail' has one 'a' too
    EXPECT_TRUE(model.logText().endsWith(QStringLiteral("tail")));
    EXPECT_EQ(viewer->text(), model.logText());
    EXPECT_FALSE(size->isHidden());
    EXPECT_EQ(size->text(), QStringLiteral("64.0 KiB"));

    // Rotated (the old file moved away, a new one in its place) and truncated: the next read shows the new content.
    QFile::rename(logPath(m_web), logPath(m_web) + QStringLiteral(".1"));
    writeFile(logPath(m_web), "after rotation\n");
    read();
    EXPECT_EQ(model.logText(), QStringLiteral("after rotation\n"));
    QFile file(logPath(m_web));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    read();
    EXPECT_EQ(model.logText(), QString());
    EXPECT_FALSE(size->isHidden()); // an empty file is a file: "0 B"
    EXPECT_EQ(size->text(), QStringLiteral("0 B"));

    // A folder or a FIFO in place of the log: an error for that stream; the last good text stays.
    writeFile(logPath(m_web), "good\n");
    read();
    QFile::remove(logPath(m_web));
    QDir().mkpath(logPath(m_web));
    m_clock.advanceSecs(30);
    read();
    EXPECT_EQ(model.logError(), QStringLiteral("stdoutを読み込めませんでした：通常のログファイルだけを読み込めます。"));
    EXPECT_EQ(model.logText(), QStringLiteral("good\n"));
    EXPECT_EQ(model.logUpdatedAt(), m_clock.now().addSecs(-30));
    EXPECT_EQ(viewer->text(), QStringLiteral("good\n"));
    QDir().rmdir(logPath(m_web));
    ASSERT_EQ(::mkfifo(QFile::encodeName(logPath(m_web)).constData(), 0600), 0);
    read();
    EXPECT_EQ(model.logError(), QStringLiteral("stdoutを読み込めませんでした：通常のログファイルだけを読み込めます。"));
    QFile::remove(logPath(m_web));
    read();
    EXPECT_FALSE(model.logError());
    EXPECT_EQ(model.logText(), QStringLiteral("出力はまだありません。"));
    EXPECT_TRUE(size->isHidden());

    // An imported agent without a stderr path says so as content.
    ServiceInspectorModel agent(*m_store, m_visibility, m_clock, m_agent, m_logs.runner());
    agent.setStream(LogStream::Stderr);
    m_logs.finish(0);
    EXPECT_EQ(agent.logText(), QStringLiteral("このLaunchAgentには標準エラーのファイルが設定されていません。"));
    EXPECT_FALSE(agent.logError());
    EXPECT_FALSE(agent.logHasFile());
}

TEST_F(ServiceInspectorTest, LogTail_WorkerReadsLiveOutputWithinOneTick)
{
    refresh();
    // The production runner: a worker thread, answered through the event loop.
    ServiceInspectorModel model(*m_store, m_visibility, m_clock, m_web);
    writeFile(logPath(m_web), "first\n");
    model.appear();
    ASSERT_TRUE(waitUntil([&] { return !model.readingLog(); }));
    EXPECT_EQ(model.logText(), QStringLiteral("first\n"));
    QFile file(logPath(m_web));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("second\n");
    file.close();
    model.onLogTick();
    ASSERT_TRUE(waitUntil([&] { return !model.readingLog(); }));
    EXPECT_EQ(model.logText(), QStringLiteral("first\nsecond\n"));
}

} // namespace
} // namespace velmora::test
