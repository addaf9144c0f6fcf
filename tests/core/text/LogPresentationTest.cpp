/*
 * Checks two helpers for showing log text: readable(), which strips terminal escape sequences and
 * most control characters, and byteCount(), which gives the size of a text as UTF-8 in B, KiB or
 * MiB. Each row carries a name for the trace, as the inputs may be unprintable or very long.
 */
#include "core/text/LogPresentation.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Control characters are built with QChar, never written as escapes inside literals.
const QString Esc(QChar(0x1B));
const QString Bel(QChar(0x07));
// The one-character form of ESC followed by [.
const QString Csi(QChar(0x9B));
// Built from a QChar because s() reads only up to the first zero byte and would yield an empty
// string.
const QString Nul(QChar(0x00));

QString s(const char* latin)
{
    return QString::fromUtf8(latin);
}

} // namespace

TEST(LogPresentation, Readable_RemovesEscapesAndControls)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Complete titles and control sequences go as a whole. What is left of a broken one loses only
    // its introducer: an unterminated title loses ESC ], and an unfinished ESC [1;2 leaves 1;2.
    // The M goes together with its ESC, but 7 and ( stay, since there only the ESC is dropped.
    const struct
    {
        const char* name;
        QString input;
        QString expected;
    } cases[] = {
        {"colour", Esc + s("[1;31mred") + Esc + s("[0m"), s("red")},
        {"title ended by BEL", Esc + s("]0;title") + Bel + s("text"), s("text")},
        {"title ended by ESC backslash", Esc + s("]0;title") + Esc + s("\\text"), s("text")},
        {"unterminated title", Esc + s("]0;titletext"), s("0;titletext")},
        // The first ESC decides: it is no string terminator, so only the later passes act.
        {"title cut by another sequence", Esc + s("]0;t") + Esc + s("[1mx") + Bel, s("0;tx")},
        {"8-bit introducer", Csi + s("2Ktext"), s("text")},
        {"private mode and intermediate byte", Esc + s("[?25l") + Esc + s("[2 qa"), s("a")},
        {"unfinished control sequence", s("a") + Esc + s("[1;2"), s("a1;2")},
        {"final byte missing", Esc + s("[1") + Esc + s("[0mb"), s("1b")},
        {"charset selection", Esc + s("(B"), s("(B")},
        {"two-character escape", s("a") + Esc + s("Mb") + Esc + s("7c"), s("ab7c")},
        {"escape before a sequence", Esc + Esc + s("[0m"), QString()},
        {"tab, CR and LF stay", s("a\tb\r\n"), s("a\tb\r\n")},
        {"other C0 controls go", s("a") + Nul + Bel + s("b") + QChar(0x1F), s("ab")},
        {"DEL, C1 and astral characters stay", s("a") + QChar(0x7F) + QChar(0x85) + emoji, s("a") + QChar(0x7F) + QChar(0x85) + emoji},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LogPresentation::readable(c.input), c.expected);
    }
}

TEST(LogPresentation, ByteCount_UnitsAndPrintfRounding)
{
    const QString threeBytes = QString::fromUtf8("\xE3\x81\x82");
    const QString fourBytes = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The unit is chosen before rounding: 1048575 is below 1024 * 1024, so it stays in KiB, and
    // 1023.999 prints as 1024.0. In the last row each repeat counts 1 + 2 + 1 bytes, as é takes
    // two, and 250 * 4 plus the final surrogate gives 1001.
    const struct
    {
        const char* name;
        QString text;
        QString expected;
    } cases[] = {
        {"empty", QString(), s("0 B")},
        {"1023", QString(1023, u'a'), s("1023 B")},
        {"1024", QString(1024, u'a'), s("1.0 KiB")},
        {"1536", QString(1536, u'a'), s("1.5 KiB")},
        // Exact binary ties round to even like printf: 1.25 -> 1.2, 1.75 -> 1.8.
        {"1280", QString(1280, u'a'), s("1.2 KiB")},
        {"1792", QString(1792, u'a'), s("1.8 KiB")},
        {"just below a MiB", QString(1048575, u'a'), s("1024.0 KiB")},
        {"one MiB", QString(1048576, u'a'), s("1.0 MiB")},
        {"1.25 MiB", QString(1310720, u'a'), s("1.2 MiB")},
        {"three-byte characters", threeBytes.repeated(300), s("900 B")},
        {"surrogate pairs count four bytes", fourBytes.repeated(256), s("1.0 KiB")},
        // As UTF-8 encodes them: a surrogate without its pair becomes one '?'.
        {"lone surrogates count one byte", QString(QString(QChar(0xD800)) + u"é" + QChar(0xDC00)).repeated(250) + QChar(0xD83D),
         s("1001 B")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LogPresentation::byteCount(c.text), c.expected);
    }
}
