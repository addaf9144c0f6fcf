/*
 * Tests how VelmoraTheme finds the current appearance and turns colour roles and fonts into Qt
 * values. The mode is decided in layers: an appearance forced on a widget or its parent, then the
 * override, then the desktop preference, then the lightness of the application palette. The
 * fixture installs its own DesktopAppearance, and most tests set the override first so that the
 * machine's palette has no say. Tests that change the application palette put it back themselves,
 * since it is shared by the whole process.
 */
#include "ui/kit/VelmoraTheme.h"

#include "platform/linux/DesktopAppearance.h"
#include "ui/kit/AuroraBackground.h"

#include "KitTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

/** Installs a fresh appearance for one test and removes it afterwards. */
class ThemeTest : public ::testing::Test
{
protected:
    // The theme is handed the address of a fixture member, so TearDown must clear it before the
    // fixture is destroyed; otherwise the theme would keep a dangling pointer for the next test.
    void SetUp() override { VelmoraTheme::setAppearance(&m_appearance); }
    void TearDown() override { VelmoraTheme::setAppearance(nullptr); }

    DesktopAppearance m_appearance;
};

// Renders the widget off screen and reads its middle pixel; a 40 by 30 widget is read at (20, 15).
// The widget needs a size but does not have to be shown.
QRgb centrePixel(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace

TEST_F(ThemeTest, OverrideBeatsDesktopPreferenceWhichBeatsPalette)
{
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    // Saved before the dark palette is installed, so that the last lines can restore it for the
    // tests that follow.
    const QPalette original = QApplication::palette();
    QApplication::setPalette(dark);
    EXPECT_EQ(m_appearance.mode(), AppearanceMode::Dark) << "palette lightness decides when nothing else does";

    m_appearance.setDesktopPreference(AppearanceMode::Light);
    EXPECT_EQ(m_appearance.mode(), AppearanceMode::Light);
    m_appearance.setOverride(AppearanceMode::Dark);
    EXPECT_EQ(m_appearance.mode(), AppearanceMode::Dark);
    // The layers are taken away again from the top. With neither override nor preference left the
    // dark palette decides once more, which shows that clearing with std::nullopt leaves no trace
    // of the earlier Light preference.
    m_appearance.setOverride(std::nullopt);
    m_appearance.setDesktopPreference(std::nullopt);
    EXPECT_EQ(m_appearance.mode(), AppearanceMode::Dark);

    QApplication::setPalette(original);
    EXPECT_EQ(m_appearance.mode(), DesktopAppearance::fromPalette(original));
}

TEST_F(ThemeTest, NothingInstalled_PaletteLightnessDecides)
{
    // Undoes the fixture's installation, so the theme has no appearance object to ask and must
    // work out the mode from the palette alone.
    VelmoraTheme::setAppearance(nullptr);
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    EXPECT_EQ(VelmoraTheme::mode(), AppearanceMode::Dark);
    QApplication::setPalette(original);
    EXPECT_EQ(VelmoraTheme::mode(), DesktopAppearance::fromPalette(original));
}

TEST_F(ThemeTest, ColoursResolveAtPaintTimeAndForcedAppearanceWins)
{
    m_appearance.setOverride(AppearanceMode::Light);
    EXPECT_EQ(VelmoraTheme::danger(), QColor(185, 58, 66));
    // The accessor is called again after the switch and returns the other variant. Code that
    // stored the first QColor would go on painting the old one.
    m_appearance.setOverride(AppearanceMode::Dark);
    EXPECT_EQ(VelmoraTheme::danger(), QColor(244, 132, 139));

    QWidget parent;
    QWidget child(&parent);
    // The override is Dark at this moment, so the child can only report Light by following its
    // parent. Once the parent's setting is removed, the override shows through again.
    VelmoraTheme::forceAppearance(&parent, AppearanceMode::Light);
    EXPECT_EQ(VelmoraTheme::mode(&child), AppearanceMode::Light) << "a forced parent decides for its children";
    VelmoraTheme::forceAppearance(&parent, std::nullopt);
    EXPECT_EQ(VelmoraTheme::mode(&child), AppearanceMode::Dark);
}

TEST_F(ThemeTest, OpacityMultipliesTheColoursOwnAlpha)
{
    m_appearance.setOverride(AppearanceMode::Light);
    // The opacity scales the alpha a colour already has: the light border carries 0.09, and 0.09 *
    // 0.5 = 0.045. The info colour is opaque, so 0.06 comes out unchanged.
    EXPECT_NEAR(VelmoraTheme::withOpacity(VelmoraTheme::border(), 0.5).alphaF(), 0.045, 0.002);
    EXPECT_NEAR(VelmoraTheme::withOpacity(VelmoraTheme::info(), 0.06).alphaF(), 0.06, 0.002);
}

TEST_F(ThemeTest, AccentGradientPaintsFlatIndigo)
{
    const QLinearGradient gradient = VelmoraTheme::accentGradient(QRectF(0, 0, 100, 30));
    ASSERT_EQ(gradient.stops().size(), 2);
    // Both stops carry the same colour, so the gradient paints as a flat fill wherever it is
    // sampled.
    for (const auto& stop : gradient.stops()) {
        EXPECT_EQ(stop.second, QColor(65, 94, 196));
    }
}

TEST_F(ThemeTest, BackgroundRepaintsInTheOtherVariantAfterASwitch)
{
    m_appearance.setOverride(AppearanceMode::Light);
    AuroraBackground background;
    background.resize(40, 30);
    const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&background);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible) << "the background is hidden from assistive technology";
    EXPECT_EQ(centrePixel(background), qRgb(245, 245, 247));
    m_appearance.setOverride(AppearanceMode::Dark);
    EXPECT_EQ(centrePixel(background), qRgb(24, 24, 27));
}

namespace {

// Counts paint events and draws nothing, so a repaint can be observed without comparing images.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* /*event*/) override { ++paints; }
};

} // namespace

TEST_F(ThemeTest, SwitchingRepaintsOpenWindows)
{
    m_appearance.setOverride(AppearanceMode::Light);
    QWidget window;
    auto* counter = new PaintCounter;
    // The parent is set before the window is shown, because a child added to a visible window
    // stays hidden until it is shown itself and would receive no paint event.
    counter->setParent(&window);
    counter->resize(20, 20);
    window.resize(60, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first paints caused by showing the window must be over before the baseline is read;
    // otherwise one of them could pass for the effect of the switch.
    QTRY_VERIFY_WITH_TIMEOUT(counter->paints > 0, 2000);
    const int before = counter->paints;
    m_appearance.setOverride(AppearanceMode::Dark);
    QTRY_VERIFY_WITH_TIMEOUT(counter->paints > before, 2000);
}

TEST_F(ThemeTest, FontFunctionsKeepTheirSizes)
{
    // 96 dpi offscreen: 12.5 px is 9.375 pt.
    const QFont ui = VelmoraTheme::ui(12.5, FontWeight::Medium);
    EXPECT_DOUBLE_EQ(ui.pointSizeF(), 9.375);
    EXPECT_EQ(ui.weight(), QFont::Medium);
    // 33.5 px * 0.75 = 25.125 pt, so the half pixel survives in the mono font as well.
    EXPECT_DOUBLE_EQ(VelmoraTheme::mono(33.5, FontWeight::Bold).pointSizeF(), 33.5 * 0.75);
    EXPECT_TRUE(velmora::test::isMonospaced(VelmoraTheme::mono(12)));
    // Icons use the family of the interface font; only size and weight are their own.
    EXPECT_EQ(VelmoraTheme::icon(15.5, FontWeight::Semibold).family(), VelmoraTheme::ui(15.5).family());
    EXPECT_EQ(VelmoraTheme::icon(15.5, FontWeight::Semibold).weight(), QFont::DemiBold);
}

TEST_F(ThemeTest, NamedAccessorsResolveTheirOwnRoleInBothAppearances)
{
    const struct
    {
        // A plain function pointer fits because the accessors share one signature. Several share a
        // role: successDark resolves to Success, popoverTint to GlassTint and chartAccent to Info.
        QColor (*accessor)(const QWidget*);
        ThemeColor role;
    } cases[] = {
        {&VelmoraTheme::bg, ThemeColor::Bg},
        {&VelmoraTheme::glassTint, ThemeColor::GlassTint},
        {&VelmoraTheme::glassTintStrong, ThemeColor::GlassTintStrong},
        {&VelmoraTheme::surface, ThemeColor::Surface},
        {&VelmoraTheme::surfaceMuted, ThemeColor::SurfaceMuted},
        {&VelmoraTheme::solidSurface, ThemeColor::SolidSurface},
        {&VelmoraTheme::border, ThemeColor::Border},
        {&VelmoraTheme::borderStrong, ThemeColor::BorderStrong},
        {&VelmoraTheme::textPrimary, ThemeColor::TextPrimary},
        {&VelmoraTheme::textSecondary, ThemeColor::TextSecondary},
        {&VelmoraTheme::textTertiary, ThemeColor::TextTertiary},
        {&VelmoraTheme::onAccent, ThemeColor::OnAccent},
        {&VelmoraTheme::success, ThemeColor::Success},
        {&VelmoraTheme::successDark, ThemeColor::Success},
        {&VelmoraTheme::danger, ThemeColor::Danger},
        {&VelmoraTheme::warn, ThemeColor::Warn},
        {&VelmoraTheme::info, ThemeColor::Info},
        {&VelmoraTheme::accentIndigo, ThemeColor::AccentIndigo},
        {&VelmoraTheme::accentText, ThemeColor::AccentText},
        {&VelmoraTheme::accentSoft, ThemeColor::AccentSoft},
        {&VelmoraTheme::popoverTint, ThemeColor::GlassTint},
        {&VelmoraTheme::chartAccent, ThemeColor::Info},
        {&VelmoraTheme::controlBorder, ThemeColor::ControlBorder},
    };
    // The table and the palette must have the same length, so adding a role without a row, or a
    // row without a role, stops the test here.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(ThemePalette::all().size()));
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        m_appearance.setOverride(mode);
        for (const auto& c : cases) {
            SCOPED_TRACE(ThemePalette::name(c.role).toStdString());
            const ThemeRgba expected = ThemePalette::value(c.role, mode);
            // Without a widget there is nothing that could force an appearance, so the override
            // set in the outer loop decides.
            const QColor actual = c.accessor(nullptr);
            EXPECT_EQ(actual.red(), expected.red);
            EXPECT_EQ(actual.green(), expected.green);
            EXPECT_EQ(actual.blue(), expected.blue);
            EXPECT_NEAR(actual.alphaF(), expected.alpha, 0.002);
        }
    }
}
