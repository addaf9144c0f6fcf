/*
 * Checks that the palette made from the theme colours is readable, and that standard widgets take
 * it on whenever the appearance changes. The mode goes from m_appearance through a live
 * ApplicationPalette to the application's palette, which plain Qt widgets inherit. That palette
 * and a property on qApp are shared by the whole process, so the fixture puts both back after each
 * test. The last test guards the way back: the installed palette must not be mistaken for the
 * desktop's own choice.
 */
#include "ui/kit/ApplicationPalette.h"

#include "ui/kit/KitTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

// Channels are in the range 0 to 1 and made linear before weighting. The weights add up to 1, so
// black gives 0 and white gives 1.
double luminance(const QColor& color)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The order of the colours does not matter. The 0.05 also keeps the divisor above zero: white on
// black gives 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ApplicationPaletteTest : public test::KitTest
{
protected:
    void TearDown() override
    {
        QApplication::setPalette(m_original);
        // Setting an invalid QVariant removes a dynamic property, so the next test starts without
        // a trace of the theme's palette.
        qApp->setProperty(AppearanceSource::themePaletteProperty, QVariant());
        KitTest::TearDown();
    }

    QPalette m_original = QApplication::palette();
};

TEST_F(ApplicationPaletteTest, EveryTextRoleIsReadableOnItsBackgroundInBothModes)
{
    const QList<std::pair<QPalette::ColorRole, QPalette::ColorRole>> pairs{
        {QPalette::Window, QPalette::WindowText},   {QPalette::Base, QPalette::Text},
        {QPalette::Button, QPalette::ButtonText},   {QPalette::ToolTipBase, QPalette::ToolTipText},
        {QPalette::Highlight, QPalette::HighlightedText},
    };
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        const QPalette palette = ApplicationPalette::build(mode);
        EXPECT_EQ(palette.color(QPalette::Window), test::rgb(ThemeColor::Bg, mode));
        for (const auto& [background, foreground] : pairs) {
            EXPECT_GE(contrast(palette.color(QPalette::Active, background), palette.color(QPalette::Active, foreground)),
                      4.5)
                << int(background) << " / " << int(foreground);
        }
        // Disabled text stays distinguishable from enabled text.
        EXPECT_NE(palette.color(QPalette::Disabled, QPalette::Text), palette.color(QPalette::Active, QPalette::Text));
    }
}

TEST_F(ApplicationPaletteTest, StandardWidgetsFollowEveryChangeOfAppearance)
{
    ApplicationPalette palette(m_appearance);
    QLineEdit edit;
    QPushButton button(u"保存"_s);
    // Dark comes twice so that a change is followed after a return to light as well, not just the
    // first time.
    for (AppearanceMode mode : {AppearanceMode::Dark, AppearanceMode::Light, AppearanceMode::Dark}) {
        setMode(mode);
        QApplication::processEvents();
        EXPECT_EQ(qApp->palette().color(QPalette::Window), test::rgb(ThemeColor::Bg, mode));
        EXPECT_EQ(edit.palette().color(QPalette::Text), qApp->palette().color(QPalette::Text));
        EXPECT_EQ(button.palette().color(QPalette::ButtonText), qApp->palette().color(QPalette::ButtonText));
        const bool darkText = luminance(edit.palette().color(QPalette::Text)) < 0.2;
        EXPECT_EQ(darkText, mode == AppearanceMode::Light);
    }
}

TEST_F(ApplicationPaletteTest, TheThemesOwnPaletteIsNotReadBackAsTheDesktopsPreference)
{
    // The desktop says nothing; the appearance went dark by override and comes back to the desktop's light.
    m_appearance.setOverride(std::nullopt);
    ASSERT_EQ(m_appearance.mode(), AppearanceMode::Light);
    ApplicationPalette palette(m_appearance);
    m_appearance.setOverride(AppearanceMode::Dark);
    // Without a dark palette really installed at this point, the return to light below would prove
    // nothing.
    ASSERT_EQ(qApp->palette().color(QPalette::Window), test::rgb(ThemeColor::Bg, AppearanceMode::Dark));
    m_appearance.setOverride(std::nullopt);
    // If the window colour just installed were read as the desktop's preference, the mode would
    // stay dark here.
    EXPECT_EQ(m_appearance.mode(), AppearanceMode::Light);
    EXPECT_EQ(qApp->palette().color(QPalette::Window), test::rgb(ThemeColor::Bg, AppearanceMode::Light));
}

} // namespace
} // namespace velmora
