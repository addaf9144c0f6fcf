/*
 * Grabs the dashboard page to PNG files at two widths, each in light and dark, and checks only
 * that a grab is not null, has the requested width and can be saved. For each width the page gets
 * the sample inputs, is laid out, and is then cut to the height its content needs. The clock and
 * the inputs share one fixed `now`, so the page's time agrees with the sample runs.
 */
#include "ui/dashboard/DashboardPage.h"
#include "ui/dashboard/ScheduleMatrixGrid.h"
#include "ui/dashboard/ScheduleOverviewPanel.h"

#include "platform/linux/DesktopAppearance.h"
#include "services/shell/AppNotifications.h"
#include "support/FakeClock.h"
#include "support/LocalDateTime.h"
#include "support/RecordingWorkspace.h"
#include "ui/kit/AuroraBackground.h"
#include "ui/kit/VelmoraTheme.h"

#include "DashboardSampleData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

// Renders the page with realistic data for a look by eye (build/ci/ui-renders/dashboard-*.png).
TEST(DashboardRender, RealisticDataInLightAndDarkAtTwoWidths)
{
    const QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + u"/ui-renders"_s;
    ASSERT_TRUE(QDir().mkpath(dir));
    DesktopAppearance appearance;
    VelmoraTheme::setAppearance(&appearance);
    const QDateTime now = test::localDateTime(2026, 12, 15, 10, 5, 30);
    test::FakeClock clock(now, QTimeZone::systemTimeZone());
    AppNotifications notifications;
    test::RecordingWorkspace workspace;

    // The background is built anew for each width and owns the page through Qt parenting, so no
    // click or hover carries over to the next width.
    for (const int width : {1280, 760}) {
        AuroraBackground background;
        auto* layout = new QVBoxLayout(&background);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new DashboardPage(clock, notifications, workspace, &background);
        layout->addWidget(page);
        page->setInputs(test::sampleDashboardInputs(now));
        // The height of 2000 is provisional: heightForWidth() is asked only after the page has
        // been shown and its events processed, and its result then replaces it.
        background.resize(width, 2000);
        background.show();
        QApplication::processEvents();
        page->widget()->adjustSize();
        const int height = page->widget()->heightForWidth(width);
        background.resize(width, height);
        QApplication::processEvents();

        if (width == 1280) {
            ScheduleOverviewPanel* panel = page->schedulePanel();
            QTest::mouseClick(panel->inspectButton(), Qt::LeftButton, {}, QPoint(30, 30));
            QTest::mouseMove(panel->grid(), panel->grid()->cellRect(47, RunStatusColumn::Success).center().toPoint());
            QApplication::processEvents();
        }
        for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            appearance.setOverride(mode);
            QApplication::processEvents();
            const QImage image = background.grab().toImage();
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), width);
            const QString name = u"/dashboard-%1-%2.png"_s.arg(width).arg(
                mode == AppearanceMode::Dark ? u"dark"_s : u"light"_s);
            EXPECT_TRUE(image.save(dir + name));
        }
    }
    // The theme was given the address of a local object, so it has to let go before that object
    // goes out of scope.
    VelmoraTheme::setAppearance(nullptr);
}

} // namespace
} // namespace velmora
