/*
 * Checks that an error keeps its code and non-ASCII text, with what() giving the same text as
 * UTF-8.
 */
#include "storage/sql/DatabaseError.h"

#include <gtest/gtest.h>

TEST(DatabaseError, CarriesCodeAndMessageUnchanged)
{
    const velmora::DatabaseError error(19, QStringLiteral("FOREIGN KEY constraint failed: 失敗"));
    EXPECT_EQ(error.resultCode(), 19);
    EXPECT_EQ(error.message(), QStringLiteral("FOREIGN KEY constraint failed: 失敗"));
    EXPECT_EQ(QString::fromUtf8(error.what()), error.message());
}
