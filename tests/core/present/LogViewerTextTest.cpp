/*
 * Covers the small decisions of the log viewer: the names of the two output streams, what happens
 * to a text selection when the log is reloaded with another length, when the view counts as
 * scrolled to the end, and which message or time stamp is shown. Each function gets plain values
 * and returns a plain value, so no window is needed.
 */
#include "core/present/log/LogViewerText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora;

TEST(LogStream, TextRoundTripIsExactAndCaseSensitive)
{
    for (LogStream stream : allLogStreams()) {
        EXPECT_EQ(logStreamFromString(toString(stream)), stream);
    }
    EXPECT_EQ(toString(LogStream::Stdout), QStringLiteral("stdout"));
    EXPECT_EQ(toString(LogStream::Stderr), QStringLiteral("stderr"));
    // Pins the list itself, because the loop above can check only the streams that this list
    // returns.
    EXPECT_EQ(allLogStreams(), (QList<LogStream>{LogStream::Stdout, LogStream::Stderr}));
    for (const char* other : {"STDOUT", "Stderr", "", "stdout ", "out"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(logStreamFromString(QString::fromLatin1(other)));
    }
}

TEST(LogViewerText, ClampSelection_FitsAShorterText)
{
    // The start is cut to the new length first, then the length to what remains after it: {3, 4}
    // in 5 characters keeps start 3 and 5 - 3 = 2 characters.
    const struct
    {
        LogSelection old;
        qsizetype newLength;
        LogSelection expected;
    } cases[] = {
        {{3, 4}, 100, {3, 4}},  // a longer text keeps the selection
        {{3, 4}, 5, {3, 2}},    // cut at the new end
        {{10, 4}, 5, {5, 0}},   // beyond the end: a caret at the end
        {{0, 0}, 0, {0, 0}},    // empty text
        {{5, 0}, 5, {5, 0}},    // caret at the very end stays
        {{2, 9}, 0, {0, 0}},    // text gone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.old.location << "+" << c.old.length << " in " << c.newLength);
        EXPECT_EQ(LogViewerText::clampSelection(c.old, c.newLength), c.expected);
    }
}

TEST(LogViewerText, AtEnd_WithinTwentyFourPixelsOfTheBottom)
{
    // The limit is inclusive: 976 leaves exactly 24 pixels, 975.5 leaves 24.5. A bottom edge
    // beyond the document makes the distance negative, which also counts as the end.
    EXPECT_TRUE(LogViewerText::isAtEnd(1000, 1000));
    EXPECT_TRUE(LogViewerText::isAtEnd(976, 1000));
    EXPECT_FALSE(LogViewerText::isAtEnd(975.5, 1000));
    EXPECT_TRUE(LogViewerText::isAtEnd(300, 200)); // a short document is always at its end
}

TEST(LogViewerText, EmptyBodyAndErrorTexts)
{
    // Loading wins over an error, and an error wins over the message that names the stream.
    const struct
    {
        bool loading;
        bool error;
        LogStream stream;
        const char* expected;
    } cases[] = {
        {true, true, LogStream::Stdout, "出力を読み込み中…"},
        {false, true, LogStream::Stdout, "出力を表示できません。"},
        {false, false, LogStream::Stdout, "stdoutの出力はまだありません。"},
        {false, false, LogStream::Stderr, "stderrの出力はまだありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(LogViewerText::emptyBodyText(c.loading, c.error, c.stream), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(LogViewerText::errorHint(true), QStringLiteral("最後に読み込みに成功した内容を表示しています。"));
    EXPECT_EQ(LogViewerText::errorHint(false), QStringLiteral("ログを更新してください。"));
}

TEST(LogViewerText, UpdatedText_TimeWithSecondsAndNoZoneName)
{
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(LogViewerText::updatedText(std::nullopt, QLocale::c(), berlin), QStringLiteral("未読み込み"));

    // 08:05:03 UTC is 09:05:03 on the Berlin wall clock.
    const QDateTime at(QDate(2024, 3, 7), QTime(8, 5, 3), Qt::UTC);
    // The digits tell the zones apart: 8 occurs only in the UTC hour, so a 9 without any 8 proves
    // the conversion. Checking for 9 rather than 09 lets 12-hour and 24-hour formats both pass.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Japanese, QLocale::Japan),
                                  QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const QString format = LogViewerText::timeWithSecondsFormat(locale);
        // In Qt's time formats the letter t stands for the zone, so none may remain.
        EXPECT_FALSE(format.contains(u't')) << format.toStdString();
        const QString text = LogViewerText::updatedText(at, locale, berlin);
        EXPECT_TRUE(text.startsWith(QStringLiteral("更新 "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("9"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("8"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("05"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("03"))) << text.toStdString();
        EXPECT_FALSE(text.contains(berlin.abbreviation(at))) << text.toStdString();
        // When the zone ends the format, the blank before it has to go as well.
        EXPECT_FALSE(text.endsWith(u' '));
    }
}
