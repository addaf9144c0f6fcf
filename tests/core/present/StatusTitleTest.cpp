/*
 * Checks the countdown to the next run as a short text with a leading space, worked out from the
 * distance between two instants and empty when there is no next run.
 */
#include "core/present/tray/StatusTitle.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QDateTime kStatusNow(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

TEST(StatusTitle, NoNextRun_IsEmpty)
{
    EXPECT_EQ(statusTitle(std::nullopt, kStatusNow), QString());
}

TEST(StatusTitle, CountdownAcrossEveryBoundary)
{
    struct Case
    {
        qint64 msecs;
        const char* title;
    };
    // Units are cut off, never rounded up: 119999 ms is still 1m. A minute part of zero is left
    // out, so 3600000 ms gives 1h, and from 86400000 ms on only whole days remain.
    const Case cases[] = {
        {-5000, " soon"},    {0, " soon"},         {1, " <1m"},           {59900, " <1m"},
        {60000, " 1m"},      {119999, " 1m"},      {3599000, " 59m"},     {3599999, " 59m"},
        {3600000, " 1h"},    {3659000, " 1h"},     {3660000, " 1h1m"},    {7199999, " 1h59m"},
        {7200000, " 2h"},    {86399000, " 23h59m"}, {86399999, " 23h59m"}, {86400000, " 1d"},
        {172799000, " 1d"},  {172800000, " 2d"},   {31536000000, " 365d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msecs);
        EXPECT_EQ(statusTitle(kStatusNow.addMSecs(c.msecs), kStatusNow), QString::fromLatin1(c.title));
    }
}

TEST(StatusTitle, ComparesInstantsNotWallClocks)
{
    // The same instant written in another zone is still 90 minutes away.
    const QDateTime next = kStatusNow.addSecs(90 * 60).toTimeZone(QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(statusTitle(next, kStatusNow), QStringLiteral(" 1h30m"));
}

} // namespace
} // namespace velmora
