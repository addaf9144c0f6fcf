/*
 * Drives the job editor with synthesised keys and clicks and reads the result back from its
 * widgets, which are found by object name. Each test calls open(), which puts a fresh dialog into
 * the fixture, and the helpers then work on that dialog. Questions the editor asks normally land
 * in the recording prompter and stay pending until the test answers them, so the state before and
 * after an answer can be checked. Saves go through the real store, and savedJobs() reads the
 * database back. Further tests measure layout, tab order and contrast on the shown window.
 */
#include "ui/editor/EditorFixture.h"

#include "../kit/ContrastProbe.h"
#include "../kit/FocusRingProbe.h"

#include "core/schedule/CronParser.h"
#include "platform/linux/DesktopAppearance.h"
#include "support/SignalWait.h"
#include "ui/editor/FormBox.h"
#include "ui/editor/JobFormDialog.h"
#include "ui/editor/JobKindCard.h"
#include "ui/editor/NextRunsGrid.h"
#include "ui/kit/VelmoraElidedLabel.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/prompt/DialogPrompter.h"
#include "ui/tray/PopoverSwitch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using namespace velmora;
using namespace velmora::test;

namespace {

/** The editor on top of a shown parent window, active, so keys and shortcuts reach it. */
class JobFormDialogTest : public EditorFixture
{
protected:
    // The mode is fixed to light before anything is shown, so the results do not depend on the
    // desktop's own setting. A test that needs dark overrides it later.
    void SetUp() override
    {
        appearance.setOverride(AppearanceMode::Light);
        VelmoraTheme::setAppearance(&appearance);
        window.resize(700, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // The dialog goes while the theme still has its appearance. The theme must then drop its
        // pointer, because `appearance` is a member that dies with this fixture.
        dialog.reset();
        VelmoraTheme::setAppearance(nullptr);
    }

    /** Opens the editor; its questions go to `asker`, or to the recording `prompter`. */
    JobFormDialog& open(std::optional<CronJob> job = std::nullopt, Prompter* asker = nullptr)
    {
        // The new dialog is constructed before the assignment destroys the old one. A reference
        // returned by an earlier open(), and any child pointer taken from that dialog, is
        // therefore dead after the next call.
        dialog = std::make_unique<JobFormDialog>(store, toasts, asker ? *asker : prompter, clock, std::move(job), &window);
        dialog->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    // Searches all levels below the dialog, hidden widgets included. A name that is not found, or
    // belongs to another type, is reported by name and comes back as null. Names shared by several
    // widgets, such as "presetChip", need findChildren() instead.
    template <typename T>
    T* child(const QString& name) const
    {
        T* found = dialog->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Replaces the field's whole content through key events, as a user would. Typing an empty
    // string sends no keys at all, so the selected text has to be removed with Backspace.
    void type(const QString& editName, const QString& text)
    {
        auto* edit = child<QLineEdit>(editName);
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        QTest::keyClicks(edit, text);
    }

    QString text(const QString& labelName) const { return child<QLabel>(labelName)->text(); }
    /** The feedback row's whole message, however much of it fits. */
    QString feedback() const { return child<VelmoraElidedLabel>(u"scheduleFeedbackLabel"_s)->fullText(); }

    /** Where `widget` lies in the form's visible area. */
    QRect inViewport(const QWidget* widget) const
    {
        // The result is in viewport coordinates and moves with the scroll position: a widget
        // scrolled off above has a negative top.
        const QWidget* viewport = child<QScrollArea>(u"formScrollArea"_s)->viewport();
        return {widget->mapTo(viewport, QPoint(0, 0)), widget->size()};
    }
    // A widget counts as shown only if its ancestors are shown too, so a field in a collapsed
    // section is not. One that is merely scrolled out of sight still is.
    bool shown(const QString& name) const { return child<QWidget>(name)->isVisible(); }

    /** A command job that may be saved: name, command, consent. */
    void fillValidCommandJob()
    {
        // The order matters: choosing the command kind switches any consent off, so consent comes
        // last. Its question stays in `prompter.alerts`, and a caller that counts alerts must
        // expect that one.
        type(u"nameLineEdit"_s, u"nightly"_s);
        child<QAbstractButton>(u"kindCard_command"_s)->click();
        QTest::keyClicks(child<QPlainTextEdit>(u"commandTextEdit"_s), u"make all"_s);
        child<QAbstractButton>(u"permissionSwitch"_s)->click();
        ASSERT_TRUE(prompter.answer(u"無人実行を許可"_s));
    }

    DesktopAppearance appearance;
    QWidget window;
    // Declared after `window`, its parent, and so destroyed before it. In the reverse order the
    // parent would delete the dialog first and this pointer would delete it a second time.
    std::unique_ptr<JobFormDialog> dialog;
};

} // namespace

TEST_F(JobFormDialogTest, Typing_UpdatesReadoutFeedbackAndPreview)
{
    open();
    EXPECT_EQ(text(u"validationLabel"_s), u"名前を入力してください"_s);
    EXPECT_FALSE(child<QAbstractButton>(u"saveButton"_s)->isEnabled());
    EXPECT_FALSE(shown(u"upcomingRunsGrid"_s)); // collapsed

    type(u"scheduleLineEdit"_s, u"every 5 minutes"_s);
    EXPECT_EQ(child<QLabel>(u"cronReadoutLabel"_s)->text(), u"*/5 * * * *"_s);
    EXPECT_TRUE(feedback().endsWith(u" · 次回：20:35"_s));

    type(u"scheduleLineEdit"_s, u"hello"_s);
    EXPECT_EQ(child<QLabel>(u"cronReadoutLabel"_s)->text(), u"—"_s);
    EXPECT_EQ(feedback(), JobFormModel::unrecognisedText());

    // With the section open and no valid schedule, a label takes the place of the grid.
    child<QAbstractButton>(u"upcomingRunsDisclosure"_s)->click();
    EXPECT_TRUE(shown(u"upcomingEmptyLabel"_s));
    EXPECT_EQ(text(u"upcomingScheduleLabel"_s), u"無効なスケジュール"_s);

    // The "毎時" chip at 20:30: two day cards, today's three runs and tomorrow's seven.
    dialog->findChildren<QAbstractButton*>(u"presetChip"_s).at(1)->click();
    EXPECT_EQ(child<QLineEdit>(u"scheduleLineEdit"_s)->text(), u"毎時"_s);
    auto* grid = child<NextRunsGrid>(u"upcomingRunsGrid"_s);
    ASSERT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->cards().size(), 2);
    EXPECT_EQ(grid->cards()[0].title, u"今日"_s);
    EXPECT_EQ(grid->cards()[0].subtitle, u"3/2"_s);
    EXPECT_EQ(grid->cards()[0].times, (QStringList{u"21:00"_s, u"22:00"_s, u"23:00"_s}));
    EXPECT_EQ(grid->cards()[1].title, u"明日"_s);
    // Ten runs are listed in all, so after the three of today seven are left for tomorrow, 00:00
    // to 06:00.
    EXPECT_EQ(grid->cards()[1].times.size(), 7);
    // Columns follow the width: at least 125 px each with 10 px between them.
    EXPECT_EQ(NextRunsGrid::columnCount(124), 1);
    // Two columns need 2 * 125 + 10 = 260, so this is the narrowest width that holds them. Four
    // need 530 and five 665, so 550 gives four; below 125 there is still one.
    EXPECT_EQ(NextRunsGrid::columnCount(260), 2);
    EXPECT_EQ(NextRunsGrid::columnCount(550), 4);
    const QList<QWidget*> cards = grid->cardWidgets();
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    EXPECT_GE(cards[0]->width(), NextRunsGrid::minimumColumnWidth);

    // The cron editor: the chevron toggles it, "詳細設定" only opens it.
    EXPECT_FALSE(shown(u"cronLineEdit"_s));
    child<QAbstractButton>(u"advancedButton"_s)->click();
    child<QAbstractButton>(u"advancedButton"_s)->click();
    EXPECT_TRUE(shown(u"cronLineEdit"_s));
    // Only four fields, so the feedback names the count instead of giving the general message for
    // an unreadable phrase.
    type(u"cronLineEdit"_s, u"0 9 * *"_s);
    EXPECT_EQ(feedback(), CronParser::fieldCountMessage(4));
    child<QAbstractButton>(u"cronEditorToggleButton"_s)->click();
    EXPECT_FALSE(shown(u"cronLineEdit"_s));
}

TEST_F(JobFormDialogTest, LongCronText_IsCutInTheMiddleOnOneLine)
{
    open();
    child<QAbstractButton>(u"advancedButton"_s)->click();
    const QString longCron = u"0,5,10,15,20,25,30,35,40,45,50,55 9-17 * * 1-5"_s;
    type(u"cronLineEdit"_s, longCron);
    auto* readout = child<QLabel>(u"cronReadoutLabel"_s);
    // The long expression must not widen the readout. Unlike the feedback label, which is asked
    // for its full text, this label's own text is the shortened one, so the checks look for both
    // ends with an ellipsis between them.
    EXPECT_EQ(readout->width(), 158);
    EXPECT_NE(readout->text(), longCron);
    EXPECT_TRUE(readout->text().contains(QChar(0x2026)));
    EXPECT_TRUE(readout->text().startsWith(u"0,5"_s));
    EXPECT_TRUE(readout->text().endsWith(u"1-5"_s));
}

TEST_F(JobFormDialogTest, UnreadablePhrase_KeepsTheFormWithinItsWidthAndCutsTheMessage)
{
    open();
    type(u"scheduleLineEdit"_s, u"whenever I feel like it"_s);
    // Lets the pending layout work run, so that the geometry read below already reflects the new
    // message.
    QCoreApplication::processEvents();

    auto* scroll = child<QScrollArea>(u"formScrollArea"_s);
    const int visible = scroll->viewport()->width();
    EXPECT_LE(scroll->widget()->width(), visible);
    for (const QString& name : {u"nameBox"_s, u"scheduleBox"_s, u"permissionBox"_s, u"scheduleFeedbackRow"_s}) {
        // QRect::right() is the last pixel inside the rectangle, so a widget that exactly fills a
        // viewport 600 wide ends at 599.
        EXPECT_LE(inViewport(child<QWidget>(name)).right(), visible - 1) << name.toStdString();
    }
    auto* message = child<VelmoraElidedLabel>(u"scheduleFeedbackLabel"_s);
    EXPECT_LE(inViewport(message).right(), visible - 1);
    EXPECT_EQ(feedback(), JobFormModel::unrecognisedText());
    EXPECT_TRUE(message->text().endsWith(u"…"_s)) << message->text().toStdString();
    // The cut text must really fit: its advance may equal the label's width but not exceed it. The
    // whole message stays reachable through the tooltip.
    EXPECT_LT(message->fontMetrics().horizontalAdvance(message->text()), message->width() + 1);
    EXPECT_EQ(message->toolTip(), JobFormModel::unrecognisedText());

    // A message that fits is shown whole, with no tooltip repeating it.
    type(u"scheduleLineEdit"_s, u"9am"_s);
    EXPECT_EQ(message->text(), feedback());
    EXPECT_TRUE(message->toolTip().isEmpty());
}

TEST_F(JobFormDialogTest, Opening_FitsTheScreenAndCutsNoRowAtTheBottom)
{
    open();
    EXPECT_LE(dialog->height(), dialog->screen()->availableGeometry().height());
    const int bottom = child<QScrollArea>(u"formScrollArea"_s)->viewport()->height();
    QList<QWidget*> rows = dialog->findChildren<QWidget*>(u"presetChip"_s);
    for (const QString& name : {u"kindCard_command"_s, u"nameBox"_s, u"promptTextEdit"_s, u"scheduleBox"_s,
                                u"upcomingRunsDisclosure"_s, u"permissionBox"_s, u"addFolderButton"_s}) {
        rows.append(child<QWidget>(name));
    }
    for (const QWidget* row : std::as_const(rows)) {
        const QRect r = inViewport(row);
        // A row must end above the lower edge or start at or below it. With a viewport 600 high,
        // rows spanning 570..599 and 600..629 pass, while 580..609 is cut and fails.
        EXPECT_TRUE(r.bottom() < bottom || r.top() >= bottom)
            << row->objectName().toStdString() << " spans " << r.top() << ".." << r.bottom() << " across " << bottom;
    }
}

TEST_F(JobFormDialogTest, EveryWayOfClosing_AsksOnlyWhenDirty)
{
    // The lambdas capture `this` and look up `dialog` when called, so one entry closes first the
    // clean editor and then the dirty one that replaced it.
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"escape", [this] { QTest::keyClick(dialog.get(), Qt::Key_Escape); }},
        {"close button", [this] { child<QAbstractButton>(u"closeButton"_s)->click(); }},
        {"cancel", [this] { child<QAbstractButton>(u"cancelButton"_s)->click(); }},
        {"window close", [this] { dialog->close(); }},
    };
    for (const auto& [what, closeIt] : ways) {
        SCOPED_TRACE(what);
        // The recorder lives as long as the test, so alerts from the previous way of closing would
        // spoil the counts below.
        prompter.alerts.clear();

        JobFormDialog& clean = open();
        QSignalSpy cleanFinished(&clean, &QDialog::finished);
        closeIt();
        EXPECT_EQ(cleanFinished.size(), 1);
        EXPECT_TRUE(prompter.alerts.isEmpty());

        JobFormDialog& dirty = open();
        QSignalSpy finished(&dirty, &QDialog::finished);
        type(u"nameLineEdit"_s, u"draft"_s);
        closeIt();
        ASSERT_EQ(prompter.alerts.size(), 1);
        EXPECT_EQ(prompter.alerts[0].alert.title, u"変更を破棄しますか？"_s);
        EXPECT_EQ(prompter.alerts[0].alert.message, u"保存していない変更は失われます。"_s);
        // Asking does not close anything: the editor stays open while the question is pending, and
        // also after the answer to keep editing.
        EXPECT_TRUE(dirty.isVisible());
        ASSERT_TRUE(prompter.answer(u"編集を続ける"_s));
        EXPECT_TRUE(dirty.isVisible());
        EXPECT_EQ(child<QLineEdit>(u"nameLineEdit"_s)->text(), u"draft"_s);

        // The same way of closing has to ask again after a refusal; only the discard answer
        // finishes the dialog, once and as rejected.
        closeIt();
        ASSERT_TRUE(prompter.answer(u"変更を破棄"_s));
        EXPECT_EQ(finished.size(), 1);
        EXPECT_EQ(dirty.result(), QDialog::Rejected);
        EXPECT_FALSE(dirty.isVisible());
    }
    EXPECT_TRUE(savedJobs().isEmpty());
}

TEST_F(JobFormDialogTest, DiscardQuestion_ReturnAndEscapeKeepEditingOnlyTheChosenDiscardCloses)
{
    // Real message boxes replace the recorder here, because the test is about which button a key
    // press reaches.
    DialogPrompter boxes;
    JobFormDialog& sheet = open(std::nullopt, &boxes);
    QSignalSpy finished(&sheet, &QDialog::finished);
    type(u"nameLineEdit"_s, u"draft"_s);
    const auto ask = [&]() -> QMessageBox* {
        // Escape goes to whichever widget has the focus, as it would from a keyboard. The box is
        // recognised once it is the active window; if none appears before the wait ends, the
        // result is null and the caller's assertion fails.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QMessageBox* box = nullptr;
        waitUntil([&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeWindow());
            return box != nullptr;
        });
        return box;
    };

    // A reflex keystroke answers "編集を続ける": the sheet, its text and the keyboard stay.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // The box may be deleted once it is answered. QPointer then turns null, so the check below
        // can accept either a deleted or a hidden box.
        QPointer<QMessageBox> box = ask();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), u"変更を破棄しますか？"_s);
        QTest::keyClick(QApplication::focusWidget(), key);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &sheet; }));
        EXPECT_TRUE(box.isNull() || !box->isVisible());
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(u"nameLineEdit"_s));
        EXPECT_EQ(child<QLineEdit>(u"nameLineEdit"_s)->text(), u"draft"_s);
    }

    QMessageBox* box = ask();
    ASSERT_NE(box, nullptr);
    // The button is found by its text, since the order of buttons in a message box depends on the
    // platform style.
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == u"変更を破棄"_s) {
            button->click();
        }
    }
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_TRUE(savedJobs().isEmpty());
}

TEST_F(JobFormDialogTest, TabStops_FollowTheReadingOrderAndEachShowsItsFocusInBothAppearances)
{
    // The permission switch off and on: on its "on" track the ring must stand out too.
    for (const auto& [mode, permitted] :
         {std::pair{AppearanceMode::Light, false}, std::pair{AppearanceMode::Light, true},
          std::pair{AppearanceMode::Dark, false}, std::pair{AppearanceMode::Dark, true}}) {
        SCOPED_TRACE(testing::Message() << (mode == AppearanceMode::Dark ? "dark, " : "light, ") << "switch "
                                        << (permitted ? "on" : "off"));
        // Set before open(), so each of the four rounds builds its dialog in the mode it checks.
        appearance.setOverride(mode);
        JobFormDialog& sheet = open();
        // A valid form, so the save button is a stop too.
        type(u"nameLineEdit"_s, u"digest"_s);
        QTest::keyClicks(child<QPlainTextEdit>(u"promptTextEdit"_s), u"summarise"_s);
        // A prompt job can be saved before the permission is given, so the button is enabled with
        // the switch in either position. A command job cannot.
        ASSERT_TRUE(child<QAbstractButton>(u"saveButton"_s)->isEnabled());
        if (permitted) {
            child<QAbstractButton>(u"permissionSwitch"_s)->click();
            ASSERT_TRUE(prompter.answer(u"フルアクセスを許可"_s));
        }
        ASSERT_EQ(child<PopoverSwitch>(u"permissionSwitch"_s)->isOn(), permitted);

        // A text field's focus shows on the box it sits in.
        const auto markedArea = [&sheet](QWidget* stop) -> QWidget* {
            if (!qobject_cast<QLineEdit*>(stop) && !qobject_cast<QPlainTextEdit*>(stop)) {
                return stop;
            }
            // Climbs from the field to the nearest FormBox, stopping at the dialog. A text field
            // outside such a box is judged by its own area.
            for (QWidget* w = stop; w && w != &sheet; w = w->parentWidget()) {
                if (qobject_cast<FormBox*>(w)) {
                    return w;
                }
            }
            return stop;
        };
        const QList<FocusStop> stops = walkTabChain(sheet, *child<QWidget>(u"closeButton"_s),
                                                    *child<QScrollArea>(u"formScrollArea"_s), markedArea);
        QStringList names;
        for (const FocusStop& stop : stops) {
            names.append(QString::fromStdString(stopName(stop)));
        }
        // The close button, then the kind cards: the first stops a user meets.
        ASSERT_GE(names.size(), 4) << names.join(u", "_s).toStdString();
        EXPECT_EQ(names.mid(0, 4), QStringList({u"closeButton"_s, u"kindCard_claudePrompt"_s, u"kindCard_codexPrompt"_s,
                                                u"kindCard_command"_s}));
        // Only presence is checked here, since several chips share one name. The order is covered
        // below, where each stop must read after the one before it; the first has no predecessor.
        for (const QString& name : {u"nameLineEdit"_s, u"promptTextEdit"_s, u"scheduleLineEdit"_s, u"presetChip"_s,
                                    u"upcomingRunsDisclosure"_s, u"permissionSwitch"_s, u"addFolderButton"_s,
                                    u"cancelButton"_s, u"saveButton"_s}) {
            EXPECT_TRUE(names.contains(name)) << name.toStdString() << " missing from " << names.join(u", "_s).toStdString();
        }
        for (qsizetype i = 0; i < stops.size(); ++i) {
            EXPECT_TRUE(stops[i].mark.shows()) << stopName(stops[i]) << ": " << stops[i].mark.describe();
            if (i > 0) {
                EXPECT_TRUE(readsAfter(stops[i - 1], stops[i])) << stopName(stops[i - 1]) << " before " << stopName(stops[i]);
            }
        }
    }
}

TEST_F(JobFormDialogTest, TabFromTheHeaderOrFooter_ScrollsTheControlItReachesIntoView)
{
    open();
    auto* scroll = child<QScrollArea>(u"formScrollArea"_s);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the form must scroll for this test";
    // The whole control must lie inside the viewport; a partly visible one does not count.
    const auto inView = [&](const QString& name) {
        return scroll->viewport()->rect().contains(inViewport(child<QWidget>(name)));
    };

    // Scrolled to the end, Tab from the close button reaches the first kind card.
    bar->setValue(bar->maximum());
    // The scroll position was first moved to the far end, so the first card starts out of sight.
    // Otherwise the check could pass without any scrolling.
    child<QWidget>(u"closeButton"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(u"kindCard_claudePrompt"_s));
    EXPECT_TRUE(inView(u"kindCard_claudePrompt"_s)) << bar->value();

    // Scrolled to the top, Shift+Tab from the footer reaches the form's last control.
    bar->setValue(0);
    child<QWidget>(u"cancelButton"_s)->setFocus(Qt::TabFocusReason);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the test sends exactly that.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(u"addFolderButton"_s));
    EXPECT_TRUE(inView(u"addFolderButton"_s)) << bar->value();
}

TEST_F(JobFormDialogTest, CtrlReturn_SavesOnlyAValidFormEvenFromTheCommandEditor)
{
    JobFormDialog& sheet = open();
    QSignalSpy finished(&sheet, &QDialog::finished);
    // The command editor can be fetched before its kind is chosen, because the lookup also finds
    // hidden widgets.
    auto* command = child<QPlainTextEdit>(u"commandTextEdit"_s);

    type(u"nameLineEdit"_s, u"nightly"_s);
    child<QAbstractButton>(u"kindCard_command"_s)->click();
    command->setFocus();
    QTest::keyClicks(command, u"make all"_s);
    QTest::keyClick(command, Qt::Key_Return, Qt::ControlModifier);
    // The save button is pressed with an animation, so a save would arrive late. Checking at once
    // would find no result even if one were on its way.
    QTest::qWait(250); // longer than the button's animated click
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(text(u"validationLabel"_s), u"このコマンドを自動実行するには許可が必要です"_s);

    child<QAbstractButton>(u"permissionSwitch"_s)->click();
    ASSERT_TRUE(prompter.answer(u"無人実行を許可"_s));
    command->setFocus();
    QTest::keyClick(command, Qt::Key_Return, Qt::ControlModifier);
    // Now the form has consent and the same key saves, but only after the animated click, so the
    // test waits for the signal.
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // The single alert is the consent question answered above.
    EXPECT_EQ(prompter.alerts.size(), 1); // no discard question on the way out
    const QList<CronJob> jobs = savedJobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].command, u"make all"_s); // no newline from the key
    EXPECT_EQ(toasts.current()->text, u"「nightly」を作成しました"_s);
}

TEST_F(JobFormDialogTest, ReturnInTheNameField_DoesNothing)
{
    JobFormDialog& sheet = open();
    // The form is made valid on purpose: with an invalid one nothing would be saved anyway, and
    // the test would prove nothing about the key.
    fillValidCommandJob();
    QSignalSpy finished(&sheet, &QDialog::finished);
    auto* name = child<QLineEdit>(u"nameLineEdit"_s);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Enter);
    QTest::qWait(250);
    EXPECT_EQ(finished.size(), 0);
    EXPECT_TRUE(savedJobs().isEmpty());
    // The one alert is the consent question from fillValidCommandJob(), so Return has not raised a
    // discard question either.
    EXPECT_TRUE(prompter.alerts.size() == 1);
}

TEST_F(JobFormDialogTest, LeavingTheNameField_ShowsTheInlineError)
{
    open();
    EXPECT_FALSE(shown(u"nameErrorLabel"_s));
    auto* name = child<QLineEdit>(u"nameLineEdit"_s);
    name->setFocus();
    // Entering the empty field is not yet an error. The message beside it appears when the focus
    // leaves, whereas the form's validation label asks for a name from the start.
    EXPECT_FALSE(shown(u"nameErrorLabel"_s));
    child<QLineEdit>(u"scheduleLineEdit"_s)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return shown(u"nameErrorLabel"_s); }));
    type(u"nameLineEdit"_s, u"a"_s);
    EXPECT_FALSE(shown(u"nameErrorLabel"_s));
}

TEST_F(JobFormDialogTest, PermissionSwitch_StaysOffAfterCancelAndFollowsTheKind)
{
    open();
    auto* toggle = child<PopoverSwitch>(u"permissionSwitch"_s);
    toggle->click();
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts[0].alert.title, u"AIにコンピュータ全体へのアクセスを許可しますか？"_s);
    // The click only asks. The switch stays off while the question is pending and turns on solely
    // after the permitting answer.
    EXPECT_FALSE(toggle->isOn());
    ASSERT_TRUE(prompter.answer(u"キャンセル"_s));
    EXPECT_FALSE(toggle->isOn());

    toggle->click();
    ASSERT_TRUE(prompter.answer(u"フルアクセスを許可"_s));
    EXPECT_TRUE(toggle->isOn());
    // Consent given for a prompt does not carry over to a command: changing the kind turns the
    // switch off, and the next click asks with a different title.
    child<QAbstractButton>(u"kindCard_command"_s)->click();
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(text(u"permissionLabel"_s), u"無人実行を許可"_s);
    toggle->click();
    EXPECT_EQ(prompter.alerts.last().alert.title, u"このコマンドの無人実行を許可しますか？"_s);
    ASSERT_TRUE(prompter.dismiss()); // Escape on the box counts as cancel
    EXPECT_FALSE(toggle->isOn());
}

TEST_F(JobFormDialogTest, FolderChooser_WritesAndChecksThePickedFolder)
{
    open();
    EXPECT_TRUE(shown(u"addFolderButton"_s));
    // Pressed from the keyboard, the button hands its focus to the field that takes its place.
    auto* add = child<QAbstractButton>(u"addFolderButton"_s);
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_FALSE(shown(u"addFolderButton"_s));
    EXPECT_TRUE(child<QLineEdit>(u"folderLineEdit"_s)->hasFocus());
    // Revealing the empty folder field is not an edit, so closing now would not ask about lost
    // changes.
    EXPECT_FALSE(dialog->model().isDirty());

    child<QAbstractButton>(u"chooseFolderButton"_s)->click();
    ASSERT_EQ(prompter.folderRequests.size(), 1);
    // No value stands for a cancelled chooser, which leaves the field as it was.
    ASSERT_TRUE(prompter.chooseFolderAnswer(std::nullopt));
    EXPECT_EQ(child<QLineEdit>(u"folderLineEdit"_s)->text(), QString());

    child<QAbstractButton>(u"chooseFolderButton"_s)->click();
    // This folder lies outside both the home folder and /tmp, so it is written into the field but
    // marked as an error.
    ASSERT_TRUE(prompter.chooseFolderAnswer(u"/usr"_s));
    EXPECT_EQ(child<QLineEdit>(u"folderLineEdit"_s)->text(), u"/usr"_s);
    EXPECT_EQ(text(u"folderErrorLabel"_s), JobFormModel::folderErrorText());
    // With both the name and the folder wrong, the validation label keeps reporting the name.
    EXPECT_EQ(text(u"validationLabel"_s), u"名前を入力してください"_s);

    const QString project = folder(u"project"_s);
    type(u"folderLineEdit"_s, project);
    EXPECT_FALSE(shown(u"folderErrorLabel"_s));
}

TEST_F(JobFormDialogTest, EditMode_ShowsTheJobAndBannersARefusedSave)
{
    CronJob job = storedJob(u"@daily"_s);
    job.workingDirectory = folder(u"old"_s);
    database->saveJob(job);
    // The folder exists when the job is written and is gone when the editor opens, so the stored
    // job itself can no longer be saved unchanged.
    QDir(*job.workingDirectory).removeRecursively();

    JobFormDialog& sheet = open(job);
    EXPECT_EQ(text(u"titleLabel"_s), u"ジョブを編集"_s);
    EXPECT_EQ(child<QLineEdit>(u"nameLineEdit"_s)->text(), u"backup"_s);
    EXPECT_EQ(child<QPlainTextEdit>(u"commandTextEdit"_s)->toPlainText(), u"tar czf b.tgz src"_s);
    EXPECT_TRUE(shown(u"cronLineEdit"_s)); // no phrase for "@daily"
    EXPECT_TRUE(shown(u"folderLineEdit"_s));
    EXPECT_TRUE(child<PopoverSwitch>(u"permissionSwitch"_s)->isOn());
    EXPECT_FALSE(shown(u"errorBanner"_s));

    // The refusal comes on pressing save: the dialog stays open and the banner gives the reason.
    child<QAbstractButton>(u"saveButton"_s)->click();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(shown(u"errorBanner"_s));
    EXPECT_EQ(text(u"errorBannerLabel"_s), u"作業フォルダはホーム（~）または /tmp 配下の既存フォルダを指定してください。"_s);

    type(u"folderLineEdit"_s, QString());
    EXPECT_TRUE(shown(u"errorBanner"_s)); // editing leaves the banner
    // Connected after the refused attempt, so it counts only the second one. With the folder
    // emptied the save goes through, and the job is stored with no folder rather than an empty
    // string.
    QSignalSpy finished(&sheet, &QDialog::finished);
    child<QAbstractButton>(u"saveButton"_s)->click();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(savedJobs().first().workingDirectory, std::nullopt);
}

TEST_F(JobFormDialogTest, Fields_OffSwitchAndKindChoices_StandOutInBothAppearances)
{
    open();
    // Reveals the folder field, so that its box can be measured along with the others.
    child<QAbstractButton>(u"addFolderButton"_s)->click();
    auto* toggle = child<PopoverSwitch>(u"permissionSwitch"_s);
    ASSERT_FALSE(toggle->isOn());
    const QList<std::pair<QString, QWidget*>> controls{
        {u"name field"_s, child<QWidget>(u"nameBox"_s)},
        {u"schedule field"_s, child<QWidget>(u"scheduleBox"_s)},
        {u"prompt field"_s, child<QWidget>(u"promptTextEdit"_s)->parentWidget()},
        {u"folder field"_s, child<QWidget>(u"folderBox"_s)},
        {u"off switch"_s, toggle},
        {u"unselected kind"_s, child<QWidget>(u"kindCard_command"_s)},
    };
    auto* scroll = child<QScrollArea>(u"formScrollArea"_s);
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        appearance.setOverride(mode);
        for (const auto& [name, widget] : controls) {
            // The grab shows only what the scroll area currently displays, so each control is
            // brought into view first, with 8 px above or below to leave its outer edge on the
            // picture.
            scroll->ensureWidgetVisible(widget, 0, 8);
            QCoreApplication::processEvents();
            const QImage image = dialog->grab().toImage();
            const test::EdgeContrast edge = test::weakestEdge(image, test::rectIn(widget, dialog.get()));
            // The weakest edge decides, so one clear side cannot make up for a faint one.
            EXPECT_GE(edge.ratio, 3.0) << name.toStdString() << (mode == AppearanceMode::Dark ? " dark: " : " light: ")
                                       << edge.describe().toStdString();
        }
    }
}

TEST_F(JobFormDialogTest, Screenshots_LightAndDark)
{
    // Rendered for a look by hand; the check here is that the sheet and its fields follow the mode.
    const QString folderPath = QString::fromLocal8Bit(qgetenv("VELMORA_BINARY_DIR")) + u"/screenshots"_s;
    QDir().mkpath(folderPath);
    CronJob job = storedJob(u"0 9 * * 1-5"_s, CronJob::JobType::ClaudePrompt);
    job.workingDirectory = folder(u"src/velmora"_s);
    // Lightness is collected per mode and compared after the loop, when both modes have been
    // drawn.
    std::map<AppearanceMode, int> sheetLightness;
    std::map<AppearanceMode, int> textLightness;
    for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        appearance.setOverride(mode);
        const QString suffix = mode == AppearanceMode::Dark ? u"dark"_s : u"light"_s;

        open();
        child<QAbstractButton>(u"upcomingRunsDisclosure"_s)->click();
        dialog->resize(648, 1500); // every section on one picture
        const QImage add = dialog->grab().toImage();
        add.save(folderPath + u"/editor-add-"_s + suffix + u".png"_s);
        // Samples a pixel near the left edge at half height, meant to hit the sheet's own
        // background rather than a field.
        sheetLightness[mode] = QColor(add.pixel(4, add.height() / 2)).lightness();
        textLightness[mode] = child<QLineEdit>(u"nameLineEdit"_s)->palette().color(QPalette::Text).lightness();

        open(job);
        // Puts the second picture into its error states: an emptied name, an unreadable schedule,
        // and a change to the command kind. Moving the focus away makes the name's inline error
        // appear.
        type(u"nameLineEdit"_s, QString());
        child<QLineEdit>(u"scheduleLineEdit"_s)->setFocus();
        type(u"scheduleLineEdit"_s, u"hello"_s);
        child<QAbstractButton>(u"kindCard_command"_s)->click();
        dialog->resize(648, 1500);
        dialog->grab().toImage().save(folderPath + u"/editor-edit-"_s + suffix + u".png"_s);
    }
    // Lightness runs from 0 to 255. The sheet must be bright in light mode and dark in dark mode,
    // and the text the opposite; the gap between 100 and 150 leaves room for changes of shade.
    EXPECT_GT(sheetLightness[AppearanceMode::Light], 150);
    EXPECT_LT(sheetLightness[AppearanceMode::Dark], 100);
    EXPECT_LT(textLightness[AppearanceMode::Light], 100);
    EXPECT_GT(textLightness[AppearanceMode::Dark], 150);
}
