/*
 * Drives the settings window with real clicks and key presses, then checks both what it shows and
 * what reaches the settings, login item, notifier, workspace and update checker behind it. Each
 * test opens its own sheet, changes section through the rail's buttons and finds widgets by object
 * name in the block now shown. Work that ends later is awaited by polling a condition, so no test
 * relies on a fixed delay. Two tests also grab the sheet as an image to check its colours in light
 * and dark.
 */
#include "ui/settings/SettingsView.h"

#include "support/SignalWait.h"
#include "../kit/ContrastProbe.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/settings/SettingsFixture.h"
#include "ui/settings/SettingsRows.h"
#include "ui/tray/PopoverSwitch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTextLayout>
#include <QTest>
#include <QToolButton>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

/** The label's text as drawn, without the invisible characters that hold words together. */
QString shownText(const QLabel* label)
{
    return label->text().remove(QChar(0x2060));
}

/** The lines a word-wrapping label breaks its text into at its width. */
QStringList wrappedLines(const QLabel* label)
{
    // Lays the text out afresh with the label's own font and current width, so the label must
    // already have its final size when this is called.
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    // Breaks fall only where a word may end. A joiner in the text forbids a break at its place,
    // which is why the joiners stay in while the lines are made.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // createLine() gives an invalid line once the text is used up, which ends the loop. A line has
    // to get its width before its length means anything.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        // Start and length count characters of the text with its joiners, so the piece is cut out
        // first and cleaned afterwards; the other way round the positions would be off.
        lines.append(label->text().mid(line.textStart(), line.textLength()).remove(QChar(0x2060)));
    }
    layout.endLayout();
    return lines;
}

class SettingsViewTest : public test::SettingsFixture
{
protected:
    // Gives a sheet that is already on screen, owned by the caller. What the sheet should find on
    // opening, such as settings or a replaced permission read, has to be set up before this call.
    std::unique_ptr<SettingsView> openSheet()
    {
        auto view = std::make_unique<SettingsView>(dependencies());
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // The button's name is the section's raw value plus a suffix: "data" gives "dataRailButton".
    // Changing section replaces the block, so widgets found in the old one must be looked up
    // again. A missing button ends only this helper, not the test that called it.
    static void select(SettingsView& view, const QString& rawValue)
    {
        QWidget* button = view.findChild<QWidget*>(rawValue + u"RailButton"_s);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Searches the current section's block only, so the right section must be selected first.
    // Hidden widgets are found too; visibility is a separate check. A missing widget is recorded
    // as a failure and comes back as null.
    template <typename T>
    static T* child(SettingsView& view, const QString& name)
    {
        T* found = view.sectionBlock()->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
};

TEST_F(SettingsViewTest, OpensOnGeneralStaysWithinItsBoundsAndClosesOnEscape)
{
    auto view = openSheet();
    EXPECT_EQ(view->sectionBlock()->objectName(), u"generalSectionBlock"_s);
    EXPECT_EQ(view->findChild<VelmoraLabel*>(u"settingsHeaderTitle"_s)->text(), u"一般"_s);
    EXPECT_EQ(view->findChild<VelmoraLabel*>(u"versionLabel"_s)->text(), u"v0.1.0"_s);
    EXPECT_EQ(shownText(view->findChild<VelmoraLabel*>(u"schedulerStatusLabel"_s)), u"ジョブは待機中"_s);

    // One size lies below both minimums and one above both maximums: 400 x 300 has to come out at
    // least 680 x 520, and 2000 x 1500 at most 820 x 700.
    for (const QSize& asked : {QSize(400, 300), QSize(2000, 1500)}) {
        view->resize(asked);
        EXPECT_GE(view->width(), 680);
        EXPECT_LE(view->width(), 820);
        EXPECT_GE(view->height(), 520);
        EXPECT_LE(view->height(), 700);
    }

    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !view->isVisible(); }));
}

TEST_F(SettingsViewTest, SwitchingSectionsReplacesTheBlockAndKeepsTheCleanupMessage)
{
    // 45 is deliberately none of the five periods on offer: the button must still show the stored
    // value, while the menu lists only its fixed choices.
    settings->setLogRetentionDays(45);
    auto view = openSheet();
    select(*view, u"data"_s);
    // Kept to tell this block from the one that replaces it; after the change of section only its
    // address is compared.
    QWidget* dataBlock = view->sectionBlock();
    EXPECT_EQ(dataBlock->objectName(), u"dataSectionBlock"_s);
    EXPECT_EQ(view->findChild<VelmoraLabel*>(u"settingsHeaderTitle"_s)->text(), u"データ"_s);

    auto* retention = child<QToolButton>(*view, u"retentionToolButton"_s);
    EXPECT_EQ(retention->text(), u"45日"_s);
    QStringList offered;
    for (QAction* action : retention->menu()->actions()) {
        offered << action->text();
    }
    EXPECT_EQ(offered, (QStringList{u"7日"_s, u"14日"_s, u"30日"_s, u"60日"_s, u"90日"_s}));
    // Index 1 is the 14-day entry. Triggering the action chooses it without opening the menu.
    retention->menu()->actions().at(1)->trigger();
    EXPECT_EQ(settings->logRetentionDays(), 14);
    EXPECT_EQ(retention->text(), u"14日"_s);

    child<QAbstractButton>(*view, u"cleanupButton"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return view->model().cleanupMessage().has_value(); }));
    auto* message = child<VelmoraLabel>(*view, u"cleanupMessageLabel"_s);
    EXPECT_EQ(message->text(), u"保存期間を過ぎた実行ログはありません。"_s);
    EXPECT_EQ(message->role(), ThemeColor::TextSecondary);

    // The message must outlive the block that first showed it. The view's model holds it, so the
    // data block looked up after the round trip has to show it again.
    select(*view, u"general"_s);
    EXPECT_NE(view->sectionBlock(), dataBlock);
    select(*view, u"data"_s);
    EXPECT_EQ(child<VelmoraLabel>(*view, u"cleanupMessageLabel"_s)->text(),
              u"保存期間を過ぎた実行ログはありません。"_s);
}

TEST_F(SettingsViewTest, SwitchesWriteAtOnceAndSpringBackWhenTheLoginItemRefuses)
{
    auto view = openSheet();
    auto* launch = child<PopoverSwitch>(*view, u"launchAtLoginSwitch"_s);
    EXPECT_EQ(launch->accessibleName(), u"ログイン時に起動"_s);
    launch->click();
    EXPECT_TRUE(launch->isOn());
    EXPECT_EQ(loginItem.currentStatus, LoginItem::Status::Enabled);

    // From here the login item refuses changes. The click asks to unregister, the call is counted
    // once, and the switch has to end up on again because the item is still registered.
    loginItem.refusal = u"書き込めません"_s;
    launch->click();
    EXPECT_TRUE(launch->isOn());
    EXPECT_EQ(loginItem.unregisterCalls, 1);

    select(*view, u"system"_s);
    EXPECT_EQ(child<VelmoraBadge>(*view, u"loginItemBadge"_s)->text(), u"登録済み"_s);
    auto* path = child<MiddleElidedLabel>(*view, u"databasePathLabel"_s);
    // The tooltip has to carry the whole path, whatever part of it the label has room to draw.
    EXPECT_EQ(path->toolTip(), database->dbPath());
    child<QAbstractButton>(*view, u"revealDatabaseButton"_s)->click();
    EXPECT_EQ(workspace.revealedFiles, QStringList{database->dbPath()});

    select(*view, u"notifications"_s);
    auto* notify = child<PopoverSwitch>(*view, u"notificationsSwitch"_s);
    EXPECT_TRUE(notify->isOn());
    notify->click();
    EXPECT_FALSE(notify->isOn());
    EXPECT_FALSE(settings->notificationsEnabled());
}

TEST_F(SettingsViewTest, PermissionRowShowsTheSpinnerUntilTheFirstReadThenTheRequestButton)
{
    notifier.status = Notifier::AuthorizationStatus::NotDetermined;
    std::atomic<bool> release{false};
    // Replaced before the sheet opens, so that even the first read waits for `release`. The flag
    // is atomic because the read runs off the test's thread; on it, this loop would never let the
    // test go on.
    readPermission = [&] {
        while (!release) {
            QThread::msleep(1);
        }
        return notifier.status.load();
    };
    auto view = openSheet();
    select(*view, u"notifications"_s);
    EXPECT_TRUE(child<QWidget>(*view, u"permissionSpinner"_s)->isVisible());
    EXPECT_FALSE(child<QWidget>(*view, u"permissionErrorLabel"_s)->isVisible());

    release = true;
    // The button exists while still hidden, so it can be found now and polled until it appears.
    auto* request = child<QAbstractButton>(*view, u"permissionRequestButton"_s);
    ASSERT_TRUE(test::waitUntil([&] { return request->isVisible(); }));
    EXPECT_FALSE(child<QWidget>(*view, u"permissionSpinner"_s)->isVisible());
    // No notification service on the bus: the row says a daemon must run and offers only a re-check.
    notifier.status = Notifier::AuthorizationStatus::Denied;
    // The status was changed just before, so the read that follows this click is the one that
    // finds it denied.
    request->click();
    ASSERT_TRUE(test::waitUntil([&] { return request->text() == u"再確認"_s && request->isEnabled(); }));
    auto* description = child<QWidget>(*view, u"permissionRow"_s)->findChild<VelmoraLabel*>(u"settingDetailLabel"_s);
    EXPECT_TRUE(description->text().contains(u"通知デーモン"_s)) << description->text().toStdString();
    // Goes through the whole window, not just the current block, so no visible button anywhere may
    // offer to open the system's settings.
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
        EXPECT_FALSE(button->isVisible() && button->text().contains(u"設定を開く"_s));
    }
    notifier.status = Notifier::AuthorizationStatus::Authorized;
    request->click();
    ASSERT_TRUE(test::waitUntil([&] { return child<QWidget>(*view, u"permissionStatusMark"_s)->isVisible(); }));
    EXPECT_FALSE(request->isVisible());
    EXPECT_TRUE(workspace.openedUrls.isEmpty());
}

TEST_F(SettingsViewTest, AButtonPressedWithSpaceKeepsTheFocusThroughItsWork)
{
    notifier.status = Notifier::AuthorizationStatus::Denied;
    // Starts false so that the reads made on opening pass freely; only the press under test is
    // held.
    std::atomic<bool> hold{false};
    readPermission = [&] {
        while (hold) {
            QThread::msleep(1);
        }
        return notifier.status.load();
    };
    auto view = openSheet();
    // A widget has the keyboard focus only in the active window, so without this every hasFocus()
    // below would be false.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Focused as by Tab, pressed with Space; disabled at once, enabled again when its work ends.
    const auto pressWithSpace = [&](const QString& name) {
        auto* button = child<QAbstractButton>(*view, name);
        // A disabled button takes neither the focus nor the key, so an earlier read or check must
        // be over before the press.
        EXPECT_TRUE(test::waitUntil([&] { return button->isVisible() && button->isEnabled(); })) << name.toStdString();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        return button;
    };
    const auto focusName = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none";
    };

    {
        SCOPED_TRACE("再確認, held while it reads");
        select(*view, u"notifications"_s);
        hold = true;
        QAbstractButton* recheck = pressWithSpace(u"permissionRequestButton"_s);
        // The read is still held at this point, so the button cannot have been enabled again
        // before this check.
        EXPECT_FALSE(recheck->isEnabled());
        // Waiting, the focus is on no other control, and shows on none.
        const QWidget* waiting = QApplication::focusWidget();
        EXPECT_TRUE(waiting && !(waiting->focusPolicy() & Qt::TabFocus)) << focusName();
        hold = false;
        ASSERT_TRUE(test::waitUntil([&] { return recheck->isEnabled(); }));
        EXPECT_TRUE(recheck->hasFocus()) << focusName();
    }
    // These two are not held, so their work may be over at any moment; only the focus afterwards
    // is checked, not the disabled state in between.
    for (const auto& [section, name] : {std::pair{u"data"_s, u"cleanupButton"_s}, std::pair{u"system"_s, u"updateCheckButton"_s}}) {
        SCOPED_TRACE(name.toStdString());
        select(*view, section);
        ASSERT_TRUE(test::waitUntil([&] { return !updates->checking(); }));
        QAbstractButton* button = pressWithSpace(name);
        // Waits for the work's own flags besides the button, so the focus is judged only after
        // both cleaning and checking have ended.
        ASSERT_TRUE(test::waitUntil([&] { return button->isEnabled() && !view->model().cleaning() && !updates->checking(); }));
        EXPECT_TRUE(button->hasFocus()) << focusName();
    }
    {
        SCOPED_TRACE("確認 finds an update");
        // Queued before the press so that the check finds it. v0.2.0 is newer than the v0.1.0 the
        // sheet shows as its own. The system section is still selected from the loop's last turn.
        server.respond(200, "{\"version\":\"v0.2.0\"}");
        pressWithSpace(u"updateCheckButton"_s);
        auto* download = child<QAbstractButton>(*view, u"downloadButton"_s);
        ASSERT_TRUE(test::waitUntil([&] { return download->isVisible(); }));
        // When an update turns up, the focus goes on to the download button instead of back to the
        // one pressed.
        EXPECT_TRUE(download->hasFocus()) << focusName();
    }
}

TEST_F(SettingsViewTest, SchedulerStatus_WrapsBetweenWordsNeverInsideOne)
{
    for (int i = 0; i < 12; ++i) {
        saveJob(u"job %1"_s.arg(i), true);
    }
    jobs->reload();
    auto view = openSheet();
    auto* status = view->findChild<VelmoraLabel*>(u"schedulerStatusLabel"_s);
    ASSERT_TRUE(test::waitUntil([&] { return shownText(status) == u"12件のジョブをスケジュール中"_s; }));
    // The accessible name is compared as it is, so it must hold the plain text without joiners.
    EXPECT_EQ(view->findChild<QWidget*>(u"schedulerStatusRow"_s)->accessibleName(), u"12件のジョブをスケジュール中"_s);
    // Too wide for one line in the rail: it breaks after "を" and each word stays whole.
    EXPECT_EQ(wrappedLines(status), (QStringList{u"12件のジョブを"_s, u"スケジュール中"_s}));
    // The label must also be tall enough for both lines, or the second would be cut off.
    EXPECT_GE(status->height(), 2 * status->fontMetrics().lineSpacing());
}

TEST_F(SettingsViewTest, RendersEverySectionInLightAndDark)
{
    // One active and one paused job: the status has to count 1, not 2.
    const CronJob j = saveJob(u"nightly"_s, true);
    saveJob(u"paused"_s, false);
    jobs->reload();
    const QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + u"/ui-renders"_s;
    ASSERT_TRUE(QDir().mkpath(dir));
    auto view = openSheet();
    // Rendering waits for the first permission read, so that no picture depends on how fast it
    // was.
    ASSERT_TRUE(test::waitUntil([&] { return view->model().permission().has_value(); }));
    EXPECT_EQ(shownText(view->findChild<VelmoraLabel*>(u"schedulerStatusLabel"_s)), u"1件のジョブをスケジュール中"_s);
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        setMode(mode);
        for (const QString& section : {u"general"_s, u"notifications"_s, u"data"_s, u"system"_s}) {
            select(*view, section);
            // Sampled two pixels in from the right edge at half height, with a tolerance of 40 for
            // the colour.
            const QImage image = view->grab().toImage();
            const QString name = dir + u"/settings-"_s + section + u'-' +
                                 (mode == AppearanceMode::Dark ? u"dark"_s : u"light"_s) + u".png"_s;
            EXPECT_TRUE(image.save(name));
            // The sheet's background follows the theme in both modes.
            EXPECT_TRUE(test::near(image.pixel(image.width() - 2, image.height() / 2),
                                   test::rgb(ThemeColor::Bg, mode), 40));
        }
    }
}

TEST_F(SettingsViewTest, OffSwitchesAndThePickerStandOutFromTheSheetInBothAppearances)
{
    // Both switches must be off here. Notifications start switched on, so they are turned off
    // before the sheet opens; the login switch starts off.
    settings->setNotificationsEnabled(false);
    auto view = openSheet();
    const struct
    {
        QString section;
        QString control;
    } controls[] = {
        {u"general"_s, u"launchAtLoginSwitch"_s},
        {u"notifications"_s, u"notificationsSwitch"_s},
        {u"data"_s, u"retentionToolButton"_s},
    };
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        setMode(mode);
        for (const auto& c : controls) {
            SCOPED_TRACE(QString(c.control + (mode == AppearanceMode::Dark ? u" dark"_s : u" light"_s)).toStdString());
            select(*view, c.section);
            QWidget* control = child<QWidget>(*view, c.control);
            ASSERT_NE(control, nullptr);
            // The retention button is no switch: the cast gives null and the check is passed over.
            if (auto* toggle = qobject_cast<PopoverSwitch*>(control)) {
                ASSERT_FALSE(toggle->isOn());
            }
            const QImage image = view->grab().toImage();
            // Measured in a picture of the whole sheet, with the control's rectangle in the
            // sheet's coordinates, so that the control is judged against what really surrounds it.
            const test::EdgeContrast edge = test::weakestEdge(image, test::rectIn(control, view.get()));
            EXPECT_GE(edge.ratio, 3.0) << edge.describe().toStdString();
        }
    }
}

} // namespace
} // namespace velmora
