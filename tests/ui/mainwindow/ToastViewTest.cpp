/*
 * Shows toasts over a real window and checks what the card says, where it sits, when it takes the
 * pointer and where the focus goes once it leaves. Each test builds a ToastWindow, sends messages
 * through its ToastCenter and then looks at the card, which follows the center's current message.
 * Animations are switched off when the window is built, so a change can be checked in the next
 * statement. That switch is static and outlives the window, so a test that turns it on turns it
 * off again.
 */
#include "ui/mainwindow/ToastView.h"

#include "platform/linux/DesktopAppearance.h"
#include "support/FakeTimer.h"
#include "support/SignalWait.h"
#include "ui/kit/VelmoraTheme.h"

#include "../kit/FocusRingProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::waitUntil;

namespace {

/** A window whose content has a button right where the card appears. */
struct ToastWindow
{
    // The button spans y 300 to 380 over the full width, so with no card in the way it is what
    // lies under the test point. The overlay is made after it because later siblings stack on top.
    ToastWindow()
    {
        ToastView::setAnimationsEnabled(false);
        window.resize(600, 400);
        underCard = new QPushButton(QStringLiteral("content"), &window);
        underCard->setGeometry(0, 300, 600, 80);
        card = velmoraToastOverlay(&window, center);
        window.show();
        // Shortcuts and focus changes depend on an active window, so the tests start only once it
        // is active.
        QApplication::setActiveWindow(&window);
        // The ASSERT macros cannot be used in a constructor: a window that stays inactive is
        // reported here and the test carries on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // With a margin of 46 this is (300, 344): 10 px above the card's bottom edge and inside the
    // button as well.
    QPoint cardCentreInWindow() const { return QPoint(300, 400 - ToastView::bottomMargin - 10); }

    // The center owns the timer through its unique_ptr; this pointer only lets a test fire it. It
    // must be declared before center, whose initializer reads it.
    test::FakeTimer* closing = new test::FakeTimer;
    // Declared before window and therefore destroyed after it, since the overlay made for that
    // window is handed this center.
    ToastCenter center{std::unique_ptr<OneShotTimer>(closing)};
    QWidget window;
    QPushButton* underCard = nullptr;
    ToastView* card = nullptr;
};

} // namespace

// Looks at the same point in three states, before a toast, during it and after it is closed. Only
// in the middle one may something other than the button be found there.
TEST(ToastView, EmptyOverlayLetsClicksThrough)
{
    ToastWindow w;
    QSignalSpy clicks(w.underCard, &QPushButton::clicked);
    EXPECT_FALSE(w.card->isVisible());
    EXPECT_EQ(w.window.childAt(w.cardCentreInWindow()), w.underCard);
    // Through the window, as the pointer would: the click lands on the content.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, w.cardCentreInWindow());
    EXPECT_EQ(clicks.count(), 1);

    w.center.show(QStringLiteral("保存しました"), ToastMessage::Kind::Success);
    ASSERT_TRUE(w.card->isVisible());
    // The card sits centred, 46 px above the bottom edge.
    EXPECT_EQ(w.card->geometry().bottom() + 1, 400 - ToastView::bottomMargin);
    // QRect counts its right edge as left + width - 1: a card 200 px wide at x 200 has its centre
    // at 299, hence the tolerance of 1.
    EXPECT_NEAR(w.card->geometry().center().x(), 300, 1);
    EXPECT_TRUE(w.card->geometry().contains(w.cardCentreInWindow()));
    EXPECT_NE(w.window.childAt(w.cardCentreInWindow()), w.underCard);

    QTest::mouseClick(w.card->findChild<QAbstractButton*>(QStringLiteral("toastCloseButton")), Qt::LeftButton);
    // The close button empties the center as well as hiding the card; otherwise the message would
    // still count as current.
    EXPECT_FALSE(w.center.current());
    EXPECT_FALSE(w.card->isVisible());
    EXPECT_EQ(w.window.childAt(w.cardCentreInWindow()), w.underCard);
}

TEST(ToastView, CardShowsTextAndUndoOnlyWithAnAction)
{
    ToastWindow w;
    auto* undoButton = w.card->findChild<QAbstractButton*>(QStringLiteral("toastUndoButton"));
    auto* closeButton = w.card->findChild<QAbstractButton*>(QStringLiteral("toastCloseButton"));
    ASSERT_TRUE(undoButton && closeButton);
    EXPECT_EQ(closeButton->accessibleName(), QStringLiteral("通知を閉じる"));

    w.center.show(QStringLiteral("<b>「x」</b>を作成しました"), ToastMessage::Kind::Success);
    EXPECT_EQ(w.card->shownText(), QStringLiteral("<b>「x」</b>を作成しました"));
    // Job names end up in this text, so the label must not interpret markup: the <b> shows as
    // typed.
    EXPECT_EQ(w.card->findChild<QLabel*>(QStringLiteral("toastTextLabel"))->textFormat(), Qt::PlainText);
    EXPECT_FALSE(undoButton->isVisible());

    // A replacement updates the same card in place, now with an undo.
    int undone = 0;
    w.center.show(QStringLiteral("「x」を削除しました · 履歴も削除済み"), ToastMessage::Kind::Info, [&] { ++undone; },
                  ToastMessage::restoreJobUndoTitle());
    EXPECT_TRUE(w.card->isVisible());
    EXPECT_TRUE(undoButton->isVisible());
    EXPECT_EQ(undoButton->text(), QStringLiteral("設定を復元"));
    QTest::mouseClick(undoButton, Qt::LeftButton);
    // Pressing undo does two things, each checked: it runs the action once and it ends the toast.
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(w.center.current());
    EXPECT_FALSE(w.card->isVisible());
}

TEST(ToastView, UndoAndCloseShowTheirFocusInBothAppearances)
{
    DesktopAppearance appearance;
    VelmoraTheme::setAppearance(&appearance);
    // The theme is left pointing at a local object, so the guard resets it. Being declared after
    // appearance, the guard runs before that object is destroyed.
    const auto restore = qScopeGuard([] { VelmoraTheme::setAppearance(nullptr); });
    ToastWindow w;
    w.center.show(QStringLiteral("「x」を削除しました"), ToastMessage::Kind::Info, [] {}, ToastMessage::restoreJobUndoTitle());
    auto* undoButton = w.card->findChild<QAbstractButton*>(QStringLiteral("toastUndoButton"));
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        appearance.setOverride(mode);
        QList<test::ShownStop> cardStops;
        // The walk covers the whole window, including the content button, so only the stops inside
        // the card are kept.
        for (const test::ShownStop& stop : test::walkShownStops(w.window, *undoButton)) {
            if (w.card->isAncestorOf(stop.widget)) {
                cardStops.append(stop);
            }
        }
        // Undo and close. Without this count an empty list would pass the check for hidden stops.
        EXPECT_EQ(cardStops.size(), 2);
        const QString hidden = test::hiddenStops(cardStops);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.toStdString();
    }
}

TEST(ToastView, LongTextIsCutToTwoLines)
{
    ToastWindow w;
    QString longText;
    for (int i = 0; i < 60; ++i) {
        // Ten words of six characters and fifty of seven, blanks included, make 410, or 409 once
        // trimmed: too much for two lines in a 600 px window.
        longText += QStringLiteral("word%1 ").arg(i);
    }
    w.center.show(longText.trimmed());
    const QString shownText = w.card->shownText();
    // The card breaks the text itself, so one newline means two lines; U+2026 is the ellipsis that
    // marks the cut.
    EXPECT_EQ(shownText.count(u'\n'), 1) << shownText.toStdString();
    EXPECT_TRUE(shownText.endsWith(QChar(0x2026))) << shownText.toStdString();
    EXPECT_LE(w.card->width(), 600);
}

TEST(ToastView, CtrlZUndoesOnlyWhileAnUndoIsOffered)
{
    ToastWindow w;
    auto* shortcut = w.window.findChild<QShortcut*>(QStringLiteral("toastUndoShortcut"));
    ASSERT_NE(shortcut, nullptr);

    w.center.show(QStringLiteral("no undo here"));
    EXPECT_FALSE(shortcut->isEnabled());
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w.center.current());

    int undone = 0;
    w.center.show(QStringLiteral("deleted"), ToastMessage::Kind::Info, [&] { ++undone; });
    EXPECT_TRUE(shortcut->isEnabled());
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(w.center.current());
    EXPECT_FALSE(shortcut->isEnabled());
    // The undo was used up by the first press, so a second one must not run the same action again.
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);

    // A focused text field keeps Ctrl+Z for its own undo.
    auto* field = new QLineEdit(&w.window);
    field->setGeometry(10, 10, 200, 30);
    field->show();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    w.center.show(QStringLiteral("deleted again"), ToastMessage::Kind::Info, [&] { ++undone; });
    // QLineEdit claims the undo keys through a ShortcutOverride event before the window's shortcut
    // gets them, so the toast and its action stay untouched.
    QTest::keyClicks(field, QStringLiteral("ab"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(w.center.current());
}

TEST(ToastView, TimerEndHidesTheCard)
{
    ToastWindow w;
    w.center.show(QStringLiteral("brief"), ToastMessage::Kind::Danger, {}, ToastMessage::defaultUndoTitle(), 0.05);
    EXPECT_TRUE(w.card->isVisible());
    // Firing the fake timer by hand takes the place of the wait, so the duration passed above
    // costs no real time.
    ASSERT_TRUE(w.closing->fire());
    EXPECT_FALSE(w.card->isVisible());
}

TEST(ToastView, AnimatedTransitionStillChangesStateAtOnce)
{
    ToastWindow w;
    // Has to follow the construction of ToastWindow, which switches animations off.
    ToastView::setAnimationsEnabled(true);
    w.center.show(QStringLiteral("animated"));
    EXPECT_TRUE(w.card->isVisible());
    w.center.dismiss();
    // The pointer is no longer taken while the card fades out.
    EXPECT_TRUE(w.card->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(waitUntil([&] { return !w.card->isVisible(); }, 2000));
    // The attribute has to be cleared again after the fade, or the next toast's buttons would
    // ignore the pointer.
    EXPECT_FALSE(w.card->testAttribute(Qt::WA_TransparentForMouseEvents));
    ToastView::setAnimationsEnabled(false);
}

TEST(ToastView, CardGrowsWithItsTextAndWrapsOnlyBetweenPhrases)
{
    ToastWindow w;
    const QString text = QStringLiteral("「nightly backup of the photo library」を削除しました・履歴も削除済み");
    auto* label = w.card->findChild<QLabel*>(QStringLiteral("toastTextLabel"));
    ASSERT_NE(label, nullptr);

    // A wide window: the card is as wide as the text needs, beyond any fixed cap, on one line.
    w.window.resize(1400, 400);
    w.center.show(text, ToastMessage::Kind::Success, [] {});
    ASSERT_TRUE(w.card->isVisible());
    EXPECT_EQ(label->text(), text);
    EXPECT_GT(w.card->width(), 560);
    // 24 px stay free on either side: at most 1352 px here, and 472 px in the narrow window below.
    EXPECT_LE(w.card->width(), 1400 - 2 * 24);

    // A narrow one: two lines, broken after the separator, never inside a word such as 削除.
    w.window.resize(520, 400);
    QApplication::processEvents();
    const QStringList lines = label->text().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << label->text().toStdString();
    // Either break is accepted, after the bracket that closes the name or after the separator,
    // because what fits on the first line depends on the font.
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("・")) || lines.at(0).endsWith(QStringLiteral("」")))
        << lines.at(0).toStdString();
    EXPECT_LE(w.card->width(), 520 - 2 * 24);
}

// The toast's buttons go with it when pressed from the keyboard, and nothing takes their place: the keys go
// back to the control they came from, not to whatever comes next in the chain; to the window when that
// control has gone meanwhile.
TEST(ToastView, AButtonPressedFromTheKeyboardGivesTheKeysBackToWhereTheyCameFrom)
{
    const struct
    {
        const char* what;
        const char* button;
        bool animated;
        bool originGone;
    } cases[] = {
        {"undo", "toastUndoButton", false, false},
        {"close", "toastCloseButton", false, false},
        {"undo, animated", "toastUndoButton", true, false},
        {"undo, the field gone", "toastUndoButton", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToastWindow w;
        auto* field = new QLineEdit(&w.window);
        field->setGeometry(0, 0, 200, 30);
        field->show();
        // The wrong answer on offer: a focusable control that Qt could move on to when the focused
        // button is hidden.
        auto* next = new QPushButton(QStringLiteral("next"), &w.window);
        next->setGeometry(0, 40, 200, 30);
        next->show();
        ToastView::setAnimationsEnabled(c.animated);
        // The assertions below can leave the loop early, so a guard restores the static switch.
        const auto animations = qScopeGuard([] { ToastView::setAnimationsEnabled(false); });
        int undone = 0;
        w.center.show(QStringLiteral("「x」を削除しました"), ToastMessage::Kind::Info, [&] { ++undone; });
        ASSERT_TRUE(waitUntil([&] { return w.card->isVisible(); }));

        // Focus passes through the field on its way to the button, which makes the field the place
        // to return to.
        field->setFocus(Qt::TabFocusReason);
        auto* button = w.card->findChild<QAbstractButton*>(QLatin1String(c.button));
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        if (c.originGone) {
            // The origin is destroyed while the toast is still up, so the focus has to fall back
            // to the window.
            delete field;
            field = nullptr;
        }
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !w.card->isVisible(); }, 2000));
        EXPECT_EQ(QApplication::focusWidget(), c.originGone ? static_cast<QWidget*>(&w.window) : field)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        EXPECT_EQ(undone, QLatin1String(c.button) == u"toastUndoButton" ? 1 : 0);
    }
}
