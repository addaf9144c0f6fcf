/*
 * Exercises the kit's buttons, header icon, navigation row and switch in three ways: the look
 * functions by table, real widgets driven by synthetic mouse, key and hover events, and rendered
 * images sampled for colour and contrast. Tests that don't call setMode compare with the light
 * colours, so they rely on the fixture starting in light mode. Painting goes through grab(), which
 * needs no shown window, but the tests about focus or shortcuts must first show and activate
 * theirs. The contrast and focus-mark tests put controls inside a card on an AuroraBackground,
 * because an edge is measured against what surrounds it.
 */
#include "ContrastProbe.h"
#include "FocusRingProbe.h"
#include "KitTestSupport.h"

#include "ui/kit/AuroraBackground.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraButtonStyle.h"
#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraIconButton.h"
#include "ui/kit/VelmoraLogViewer.h"
#include "ui/kit/VelmoraNavigationRow.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/tray/PopoverSwitch.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace velmora;
using velmora::test::KitTest;
using velmora::test::near;
using velmora::test::rgb;

// Hover and press act on separate parts of the look: hover changes the edge, and the fill too for
// a non-primary button, while press only lowers the last value to 0.75. That is why the row
// pressed without hover keeps the plain Surface fill and strong edge.
TEST(VelmoraButtonStyle, TextButtonStates)
{
    using C = ThemeColor;
    const struct
    {
        // These four flags are passed to look() in this order, so the columns of each row must
        // stay in it. The expected look then reads fill, label, edge and opacity after its leading
        // flag, which is set only in the enabled primary rows.
        bool primary, enabled, hovered, pressed;
        ButtonLook expected;
    } cases[] = {
        {true, true, false, false, {true, C::AccentIndigo, C::OnAccent, C::BorderStrong, 1.0}},
        {true, true, true, false, {true, C::AccentIndigo, C::OnAccent, C::AccentText, 1.0}},
        {true, true, true, true, {true, C::AccentIndigo, C::OnAccent, C::AccentText, 0.75}},
        // Disabled primary: surface, strong edge, tertiary label; hover and press change nothing.
        {true, false, true, true, {false, C::Surface, C::TextTertiary, C::BorderStrong, 1.0}},
        {false, true, false, false, {false, C::Surface, C::TextPrimary, C::BorderStrong, 1.0}},
        {false, true, true, false, {false, C::SurfaceMuted, C::TextPrimary, C::AccentText, 1.0}},
        {false, true, false, true, {false, C::Surface, C::TextPrimary, C::BorderStrong, 0.75}},
        {false, false, true, false, {false, C::Surface, C::TextTertiary, C::BorderStrong, 1.0}},
    };
    for (const auto& c : cases) {
        // Prints the four inputs as digits, so a failure in the row for a hovered, enabled primary
        // button shows up as 1110.
        SCOPED_TRACE(testing::Message() << c.primary << c.enabled << c.hovered << c.pressed);
        EXPECT_EQ(VelmoraButtonStyle::look(c.primary, c.enabled, c.hovered, c.pressed), c.expected);
    }
}

TEST(VelmoraButtonStyle, IconButtonAndNavigationStates)
{
    using C = ThemeColor;
    // With the first argument on, the second one picks the accent colour on a plain surface; the
    // third only shows up as the flag at the end of the result.
    EXPECT_EQ(VelmoraButtonStyle::iconLook(true, true, false), (IconButtonLook{C::AccentText, C::Surface, false}));
    EXPECT_EQ(VelmoraButtonStyle::iconLook(true, false, true),
              (IconButtonLook{C::TextSecondary, C::SurfaceMuted, true}));
    // With the first argument off the second one has no effect: the tertiary colour on the muted
    // fill is returned although hover-like input is on.
    EXPECT_EQ(VelmoraButtonStyle::iconLook(false, true, false),
              (IconButtonLook{C::TextTertiary, C::SurfaceMuted, false}));

    // Selection wins over the second argument, which is on here as well, and it alone sets the
    // trailing flag for the bar.
    EXPECT_EQ(VelmoraButtonStyle::navigationLook(true, true), (NavigationLook{C::AccentText, C::AccentSoft, true}));
    EXPECT_EQ(VelmoraButtonStyle::navigationLook(false, true),
              (NavigationLook{C::TextSecondary, C::SurfaceMuted, false}));
    // No fill is std::nullopt rather than some colour, so a resting row lets the window's
    // background show through.
    EXPECT_EQ(VelmoraButtonStyle::navigationLook(false, false),
              (NavigationLook{C::TextSecondary, std::nullopt, false}));
}

TEST_F(KitTest, TextButtonRunsItsActionOnceOnReleaseInside)
{
    VelmoraPrimaryButton withImage(QStringLiteral("保存"), u"checkmark"_sym);
    VelmoraSecondaryButton plain(QStringLiteral("保存"));
    EXPECT_EQ(plain.sizeHint().height(), 30);
    EXPECT_EQ(plain.accessibleName(), u"保存");
    EXPECT_TRUE(plain.toolTip().isEmpty()) << "text buttons add no help text";
    // Without a symbol there is no leading gap: the symbol adds exactly its box and the spacing.
    VelmoraSecondaryButton plainTwin(QStringLiteral("保存"), u"checkmark"_sym);
    EXPECT_EQ(plainTwin.sizeHint().width() - plain.sizeHint().width(), 16 + 7);

    // The size must be set by hand because the button is not in a layout. An unshown widget starts
    // far wider than its hint, and the release at x = 400 further down would then land inside it
    // and count as a click.
    plain.resize(plain.sizeHint());
    QSignalSpy clicks(&plain, &QAbstractButton::clicked);
    QTest::mousePress(&plain, Qt::LeftButton, {}, QPoint(20, 15));
    // The press only arms the button; the action waits for the release, which is what lets the
    // user drag away to cancel.
    EXPECT_TRUE(plain.isDown());
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseRelease(&plain, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(clicks.count(), 1);
    // Released outside: nothing runs.
    QTest::mousePress(&plain, Qt::LeftButton, {}, QPoint(20, 15));
    QTest::mouseRelease(&plain, Qt::LeftButton, {}, QPoint(400, 15));
    EXPECT_EQ(clicks.count(), 1);
    // The count stays at 1 from the first release on, so the cancelled drag and the click on the
    // disabled button are both measured against the same value.
    plain.setEnabled(false);
    QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(KitTest, DisabledPrimaryButtonPaintsLikeASurface)
{
    VelmoraPrimaryButton button(QStringLiteral("実行"));
    button.resize(button.sizeHint());
    // The point must miss the label and the rounded corners, because it is compared with the pure
    // fill colour. At y = 15 it lies halfway down a button 30 px high.
    const QPoint inside(5, 15); // inside the fill, left of the label
    EXPECT_TRUE(near(button.grab().toImage().pixel(inside), rgb(ThemeColor::AccentIndigo, AppearanceMode::Light)));
    button.setEnabled(false);
    EXPECT_TRUE(near(button.grab().toImage().pixel(inside), rgb(ThemeColor::Surface, AppearanceMode::Light)));
}

TEST_F(KitTest, IconButtonShowsTitleAndAFocusRing)
{
    // Both buttons share one window so that focus can move between them. Without the second button
    // there would be no place to park the focus for the picture without a ring.
    AuroraBackground window;
    window.resize(60, 60);
    auto* button = new VelmoraIconButton(QStringLiteral("ログを更新"), u"arrow.clockwise"_sym, &window);
    auto* other = new VelmoraIconButton(QStringLiteral("other"), u"ellipsis"_sym, &window);
    button->move(0, 0);
    other->move(30, 30);
    EXPECT_EQ(button->toolTip(), u"ログを更新");
    EXPECT_EQ(button->accessibleName(), u"ログを更新");
    // The symbol name is published as a dynamic property, which lets a test identify the icon
    // without comparing pixels.
    EXPECT_EQ(button->property("symbol").toString(), u"arrow.clockwise");
    EXPECT_EQ(button->size(), QSize(30, 30));

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Activation may already have given the first button the focus, so it is moved away before the
    // ring-free picture is taken.
    other->setFocus();
    const QPoint ring(15, 1); // top of the circle, inside the 2 px ring
    EXPECT_TRUE(near(window.grab().toImage().pixel(ring), rgb(ThemeColor::SurfaceMuted, AppearanceMode::Light), 40));
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    // The same pixel has to change from the muted fill to the info colour once the button has the
    // focus. It sits on a curved edge, where blending shifts colours, so both checks allow a
    // tolerance of 40.
    EXPECT_TRUE(near(window.grab().toImage().pixel(ring), rgb(ThemeColor::Info, AppearanceMode::Light), 40));

    // The hit area is the circle, not the square around it.
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // The circle has radius 15 around (15, 15). The point (1, 1) is 14 px away on both axes, about
    // 19.8 px in all, so it is inside the 30 px square but outside the circle.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(KitTest, EscapeInADialogRunsTheCloseActionOnce)
{
    QWidget parentWindow;
    parentWindow.resize(200, 200);
    parentWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parentWindow));

    QDialog sheet(&parentWindow);
    // Window modality blocks only the parent window, which is how a sheet behaves, and the close
    // button has to work under that condition.
    sheet.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&sheet);
    auto* close = new VelmoraCloseButton(&sheet);
    layout->addWidget(close);
    EXPECT_EQ(close->title(), u"閉じる");
    EXPECT_EQ(close->symbol(), u"xmark");
    EXPECT_EQ(close->toolTip(), u"閉じる");
    int actions = 0;
    // The handler only counts and does not close the sheet. The sheet therefore stays open for the
    // second Escape below, and a rejected signal could only come from QDialog's own key handling.
    QObject::connect(close, &QAbstractButton::clicked, &sheet, [&actions] { ++actions; });
    QSignalSpy rejected(&sheet, &QDialog::rejected);

    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.activateWindow();
    // A shortcut fires only when its window is active, so without this wait the key press could
    // arrive too early and the count would stay 0.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(rejected.count(), 0) << "the shortcut takes Escape before the dialog rejects itself";

    // A hidden close button answers nothing.
    close->hide();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    // Only the action count is checked here, because QDialog reacts to Escape by itself when
    // nothing else takes the key.
    EXPECT_EQ(actions, 1);
}

TEST_F(KitTest, HeaderIconAndNavigationRowPaintTheirRoles)
{
    AuroraBackground window;
    window.resize(120, 40);
    auto* icon = new VelmoraHeaderIcon(u"gearshape"_sym, &window);
    EXPECT_EQ(icon->size(), QSize(32, 32));
    EXPECT_EQ(icon->property("symbol").toString(), u"gearshape");
    // The icon is decoration: it reports itself as invisible to assistive technology and takes no
    // focus, so neither a screen reader nor the Tab key stops at it.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(icon)->state().invisible);
    EXPECT_EQ(icon->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(near(icon->grab().toImage().pixel(16, 2), rgb(ThemeColor::AccentSoft, AppearanceMode::Light)));

    auto* row = new VelmoraNavigationRow(&window);
    row->setGeometry(40, 0, 80, 40);
    const QColor bg = rgb(ThemeColor::Bg, AppearanceMode::Light);
    // Takes row coordinates and adds the row's x offset of 40, so pixel(1, 20) reads window pixel
    // (41, 20). The whole window is grabbed, not the row, because an unfilled row must show the
    // background beneath it.
    auto pixel = [&](int x, int y) { return window.grab().toImage().pixel(40 + x, y); };
    EXPECT_TRUE(near(pixel(40, 20), bg)) << "no fill when neither selected nor hovered";
    EXPECT_TRUE(near(pixel(1, 20), bg)) << "no bar";
    EXPECT_EQ(row->contentColor(), rgb(ThemeColor::TextSecondary, AppearanceMode::Light));

    // The window is never shown, so no real pointer can enter the row; hover is switched on and
    // off by sending the events directly.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovered());
    EXPECT_TRUE(near(pixel(40, 20), rgb(ThemeColor::SurfaceMuted, AppearanceMode::Light)));
    // The row is still hovered at this point, so the two states compete for the fill. The bar at
    // the leading edge and the content colour follow the selection too.
    row->setSelected(true);
    EXPECT_TRUE(near(pixel(40, 20), rgb(ThemeColor::AccentSoft, AppearanceMode::Light))) << "selection beats hover";
    EXPECT_TRUE(near(pixel(1, 20), rgb(ThemeColor::AccentText, AppearanceMode::Light), 30));
    EXPECT_EQ(row->contentColor(), rgb(ThemeColor::AccentText, AppearanceMode::Light));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_FALSE(row->isHovered());
}

TEST_F(KitTest, ControlBoundariesStandOutFromTheirCardInBothAppearances)
{
    // A card like the log card of an inspector: an off switch, and the log panel's picker and check boxes.
    AuroraBackground background;
    auto* layout = new QVBoxLayout(&background);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* toggle = new PopoverSwitch;
    column->addWidget(toggle, 0, Qt::AlignLeft);
    auto* viewer = new VelmoraLogViewer;
    // Turns the live box off so that the card holds one ticked and one empty check box; the
    // assertions below confirm that state before anything is measured.
    viewer->setLive(false);
    column->addWidget(viewer, 1);
    layout->addWidget(new VelmoraCard(content));
    background.resize(640, 420);
    background.show();
    // Lets the layout settle first. The check box rectangles below are worked out from the current
    // heights when the table is built, so a later layout pass would leave them pointing at the
    // wrong pixels.
    QCoreApplication::processEvents();

    auto* wrap = viewer->findChild<QCheckBox*>(QStringLiteral("wrapCheckBox"));
    auto* live = viewer->findChild<QCheckBox*>(QStringLiteral("liveCheckBox"));
    QWidget* picker = viewer->findChild<QWidget*>(QStringLiteral("logStreamPicker"));
    ASSERT_TRUE(wrap && live && picker);
    ASSERT_TRUE(wrap->isChecked());
    ASSERT_FALSE(live->isChecked());
    ASSERT_FALSE(toggle->isOn());
    // A check box's box: 14 px at its leading edge, centred.
    const auto box = [](const QCheckBox* check) { return QRect(0, (check->height() - 14) / 2, 14, 14); };
    // Only the check boxes narrow the measured area, since their widget also covers the caption.
    // For a check box 20 px high the box starts at (20 - 14) / 2 = 3, giving a rectangle from (0,
    // 3) of 14 by 14.
    const struct
    {
        const char* name;
        QWidget* widget;
        QRect local;
    } controls[] = {
        {"off switch", toggle, {}},
        {"stream picker", picker, {}},
        {"ticked check box", wrap, box(wrap)},
        {"empty check box", live, box(live)},
    };
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        setMode(mode);
        // The picture is taken after setMode, once per appearance, and is shared by all four
        // controls.
        const QImage image = background.grab().toImage();
        for (const auto& c : controls) {
            // The weakest spot along the edge decides, not the average, so one faint side is
            // enough to fail a control. rectIn translates the control's area into the coordinates
            // of the grabbed image.
            const test::EdgeContrast edge = test::weakestEdge(image, test::rectIn(c.widget, &background, c.local));
            EXPECT_GE(edge.ratio, 3.0) << c.name << (mode == AppearanceMode::Dark ? " dark: " : " light: ")
                                       << edge.describe().toStdString();
        }
    }
}

TEST_F(KitTest, SwitchShowsItsFocusOnAndOffInBothAppearancesWithoutShrinkingItsTrack)
{
    AuroraBackground background;
    auto* layout = new QVBoxLayout(&background);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* toggle = new PopoverSwitch;
    column->addWidget(toggle, 0, Qt::AlignLeft);
    layout->addWidget(new VelmoraCard(content));
    background.resize(200, 100);
    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    background.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&background));
    // Taken once, after the window is up, and used for all four combinations of appearance and
    // state; this relies on neither of them moving the switch.
    const QRect place = test::rectIn(toggle, &background);

    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        setMode(mode);
        for (const bool on : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (mode == AppearanceMode::Dark ? "dark, " : "light, ") << (on ? "on" : "off"));
            toggle->setOn(on);
            // Focus is given as the Tab key would give it, because a control may treat keyboard
            // focus differently from a mouse click.
            toggle->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(toggle->hasFocus());
            QCoreApplication::processEvents();
            const QImage focused = background.grab().toImage();
            // The second picture differs from the first only in focus, with the same appearance
            // and the same on or off state. Whatever changed between the two is therefore the
            // focus mark itself.
            toggle->clearFocus();
            QCoreApplication::processEvents();
            const QImage unfocused = background.grab().toImage();

            // Over the track and over the knob alike: two pixels at 3:1 on every side.
            const test::FocusMark mark = test::focusMark(focused, unfocused, place);
            EXPECT_GE(mark.thickness, 2) << mark.describe();
            // The track's edge against the card stays where it was on every side.
            EXPECT_EQ(test::outlineInsets(focused, place), test::outlineInsets(unfocused, place));
        }
    }
}
