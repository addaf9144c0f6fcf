/*
 * Drives the ribbon through its public calls and checks what a user would notice: visibility, chip
 * order, spoken names, clicks, painted pixels and scrolling. Each test builds a ribbon inside a
 * plain window with a fake clock, then passes the current time to setEntries itself, so countdowns
 * don't depend on the real time. The first test feeds successive entry lists to one ribbon and
 * compares its chips between calls. The second narrows the strip until a name is cut, then
 * measures the grabbed image with a pixel helper.
 */
#include "support/FakeClock.h"
#include "ui/mainwindow/NextUpChip.h"
#include "ui/mainwindow/NextUpRibbon.h"
#include "ui/kit/VelmoraTheme.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

// The name is built from the id, so a test can predict a chip's accessible name: "job:a" gives "名前
// job:a".
NextUpEntry entry(const QString& id, const QDateTime& date)
{
    return {id, u"名前 "_s + id, date, ThemeTint{ThemeColor::Info}};
}

TEST(NextUpRibbon, ChipsFollowTheEntriesKeepTheirIdentityAndOpenTheirItem)
{
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0));
    test::FakeClock clock{now};
    QWidget window;
    // The window owns the ribbon as its parent, so nothing deletes it here. The clock is declared
    // before the window and therefore outlives both.
    auto& ribbon = *new NextUpRibbon(clock, &window);
    ribbon.resize(800, NextUpRibbon::stripHeight);
    window.show();
    EXPECT_FALSE(ribbon.isVisible());

    ribbon.setEntries({entry(u"job:a"_s, now.addSecs(300)), entry(u"job:b"_s, now.addSecs(600)),
                       entry(u"automation:c"_s, now.addSecs(900))},
                      now);
    EXPECT_TRUE(ribbon.isVisible());
    EXPECT_EQ(ribbon.height(), NextUpRibbon::stripHeight);
    ASSERT_EQ(ribbon.chips().size(), 3);
    EXPECT_EQ(ribbon.dividerCount(), 2);
    EXPECT_EQ(ribbon.chips()[0]->accessibleName(),
              u"名前 job:a、次回実行 "_s + ribbon.countdownText(now.addSecs(300), now));

    // New order, one gone: the remaining chips are the same widgets with the newer countdowns.
    QPointer<NextUpChip> a = ribbon.chips()[0];
    // A QPointer turns null once its widget is destroyed. No events are processed before the check
    // below, so the dropped chip has to be gone by the time setEntries returns.
    QPointer<NextUpChip> b = ribbon.chips()[1];
    const QDateTime later = now.addSecs(120);
    // Entry a moves from index 0 to 1 and keeps its due time, but now is 120 seconds later, so its
    // countdown falls from 300 to 180 seconds.
    ribbon.setEntries({entry(u"automation:c"_s, now.addSecs(900)), entry(u"job:a"_s, now.addSecs(300))}, later);
    ASSERT_EQ(ribbon.chips().size(), 2);
    EXPECT_EQ(ribbon.chips()[1], a.data());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(ribbon.dividerCount(), 1);
    EXPECT_TRUE(a->accessibleName().endsWith(ribbon.countdownText(now.addSecs(300), later)));

    QSignalSpy selected(&ribbon, &NextUpRibbon::entrySelected);
    QTest::mouseClick(ribbon.chips()[0], Qt::LeftButton);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), u"automation:c"_s);

    ribbon.setEntries({}, later);
    EXPECT_FALSE(ribbon.isVisible());
    EXPECT_TRUE(ribbon.chips().isEmpty());
}

/** The largest distance of a pixel in the columns [from, to) around the strip's middle from `surface`. */
int ink(const QImage& image, int from, int to, const QColor& surface)
{
    // Distance is the sum of the three channel differences, from 0 to 765. Columns are clamped to
    // the image but the 17 rows are not, so the strip must be tall enough. An empty column range
    // gives 0.
    int most = 0;
    for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x) {
        for (int y = image.height() / 2 - 8; y <= image.height() / 2 + 8; ++y) {
            const QColor c = image.pixelColor(x, y);
            most = std::max(most, std::abs(c.red() - surface.red()) + std::abs(c.green() - surface.green())
                                      + std::abs(c.blue() - surface.blue()));
        }
    }
    return most;
}

TEST(NextUpRibbon, AChipCutByTheEdgeFadesOutAndTheWheelScrollsTheRow)
{
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0));
    test::FakeClock clock{now};
    QWidget window;
    auto& ribbon = *new NextUpRibbon(clock, &window);
    ribbon.setUsesMaterial(false);
    const QString name = u"データベースの夜間バックアップ"_s;
    QList<NextUpEntry> entries;
    for (int i = 0; i < 4; ++i) {
        entries.append({u"job:%1"_s.arg(i), name, now.addSecs(600 * (i + 1)), ThemeTint{ThemeColor::Info}});
    }
    ribbon.setEntries(entries, now);
    // Start wide enough for the row to be laid out uncut, since the chip's position is read from
    // that layout.
    ribbon.resize(2000, NextUpRibbon::stripHeight);
    window.show();
    QCoreApplication::sendPostedEvents();

    // The strip ends in the middle of the second chip's name.
    const NextUpChip* second = ribbon.chips()[1];
    const int nameStart = second->x() + NextUpChip::horizontalPadding + NextUpChip::dotSize + NextUpChip::spacing;
    const int nameWidth = QFontMetrics(VelmoraTheme::ui(14, FontWeight::Medium)).horizontalAdvance(name);
    const int margin = 4;
    const int visibleEnd = nameStart + nameWidth / 2;
    // With nameStart 200 and nameWidth 210, visibleEnd is 305, the strip is 313 wide and the edge
    // below is 309.
    ribbon.resize(margin + visibleEnd + margin, NextUpRibbon::stripHeight);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();

    const QImage image = ribbon.grab().toImage();
    // The surface as painted, beside the first chip's dot where nothing else is drawn.
    const QColor surface = image.pixelColor(margin + 3, image.height() / 2);
    const int edge = margin + visibleEnd;
    // The name is drawn in full strength before the fade and only faintly in the last pixels.
    const int full = ink(image, margin + nameStart, edge - NextUpRibbon::fadeWidth, surface);
    EXPECT_GT(full, 200);
    // Multiplying avoids integer division: with full at 240, the last four columns must stay below
    // 60.
    EXPECT_LT(4 * ink(image, edge - 4, edge, surface), full);

    auto* scroll = ribbon.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // The wheel turns vertically by one notch, yet the horizontal bar is expected to move from its
    // start.
    QWheelEvent wheel(QPointF(10, 20), ribbon.mapToGlobal(QPointF(10, 20)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    EXPECT_GT(scroll->horizontalScrollBar()->value(), 0);
}

} // namespace
} // namespace velmora
