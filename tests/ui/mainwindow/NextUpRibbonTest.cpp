#include "support/FakeClock.h"
#include "ui/mainwindow/NextUpChip.h"
#include "ui/mainwindow/NextUpRibbon.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

NextUpEntry entry(const QString& id, const QDateTime& date)
{
    return {id, u"名前 "_s + id, date, ThemeTint{ThemeColor::Info}};
}

TEST(NextUpRibbon, ChipsFollowTheEntriesKeepTheirIdentityAndOpenTheirItem)
{
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0));
    test::FakeClock clock{now};
    QWidget window;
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
    QPointer<NextUpChip> b = ribbon.chips()[1];
    const QDateTime later = now.addSecs(120);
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

} // namespace
} // namespace velmora
