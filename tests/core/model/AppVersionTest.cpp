/*
 * Checks that the application's version text is three runs of digits joined by dots.
 */
#include "core/model/AppVersion.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(AppVersion, IsDottedTripleFromBuild)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(velmora::appVersion()).hasMatch())
        << velmora::appVersion().toStdString();
}
