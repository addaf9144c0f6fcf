/*
 * Posts one named notification and checks that the `posted` signal fires once and carries that
 * name as its first argument.
 */
#include "services/shell/AppNotifications.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(AppNotifications, PostReachesObserversWithName)
{
    velmora::AppNotifications centre;
    QSignalSpy spy(&centre, &velmora::AppNotifications::posted);
    centre.post(QString::fromLatin1(velmora::notification::openSettings));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("velmoraOpenSettings"));
}
