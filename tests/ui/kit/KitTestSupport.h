#pragma once

#include "core/present/theme/ThemePalette.h"
#include "platform/linux/DesktopAppearance.h"
#include "ui/kit/VelmoraTheme.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora::test {

/** Installs a fresh appearance (light unless changed) for one test and removes it afterwards. */
class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_appearance.setOverride(AppearanceMode::Light);
        VelmoraTheme::setAppearance(&m_appearance);
    }
    void TearDown() override { VelmoraTheme::setAppearance(nullptr); }

    void setMode(AppearanceMode mode) { m_appearance.setOverride(mode); }

    DesktopAppearance m_appearance;
};

/** `over` painted with its alpha on the opaque `under`, as the raster engine composes it. */
inline QColor blend(const QColor& under, const QColor& over)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(static_cast<float>(over.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(over.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(over.blueF() * a + under.blueF() * (1 - a)));
}

/** True when every channel is within `tolerance` of the expected colour (antialiasing, rounding). */
inline ::testing::AssertionResult near(QRgb actual, const QColor& expected, int tolerance = 2)
{
    const QColor a = QColor::fromRgba(actual);
    if (std::abs(a.red() - expected.red()) <= tolerance && std::abs(a.green() - expected.green()) <= tolerance &&
        std::abs(a.blue() - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel " << a.name().toStdString() << " is not "
                                         << expected.name().toStdString();
}

/** Whether narrow and wide glyphs advance alike (QFontInfo::fixedPitch misreads some mono fonts). */
inline bool isMonospaced(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return qFuzzyCompare(metrics.horizontalAdvance(QStringLiteral("iiii1111")),
                         metrics.horizontalAdvance(QStringLiteral("MMMM8888")));
}

inline QColor rgb(ThemeColor role, AppearanceMode mode)
{
    return VelmoraTheme::color(role, mode);
}

} // namespace velmora::test
