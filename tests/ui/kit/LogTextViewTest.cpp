#include "ui/kit/VelmoraLogTextView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QString numberedTextLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines.append(QStringLiteral("line ") + QString::number(i));
    }
    return lines.join(u'\n');
}

/** A shown view of a fixed size, so rows and scrolling have a real viewport. */
struct ShownView
{
    explicit ShownView(QSize size = QSize(400, 240))
    {
        view.resize(size);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QScrollBar* bar() const { return view.verticalScrollBar(); }
    QStringList allRows() const
    {
        QStringList rows;
        for (qsizetype row = 0; row < view.rowCount(); ++row) {
            rows.append(view.rowText(row));
        }
        return rows;
    }
    /** A point inside the character at `offset`, as the mouse would hit it. */
    QPoint at(qsizetype offset) const
    {
        const QRect rect = view.cursorRect(offset);
        return QPoint(rect.left() + 1, rect.center().y());
    }
    void drag(qsizetype from, qsizetype to)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(from));
        QTest::mouseMove(view.viewport(), at(to));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(to));
    }

    VelmoraLogTextView view;
};

} // namespace

TEST(LogTextView, PaintsTheRowsInViewAfterScrolling)
{
    ShownView shown;
    VelmoraLogTextView& view = shown.view;
    view.apply(numberedTextLines(200), false, true);
    EXPECT_EQ(view.lineCount(), 200);
    EXPECT_EQ(view.rowCount(), 200);
    ASSERT_GT(shown.bar()->maximum(), 0);
    EXPECT_EQ(shown.bar()->value(), shown.bar()->maximum());
    EXPECT_EQ(view.visibleRows().constLast(), QStringLiteral("line 199"));

    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(shown.bar()->value(), 0);
    EXPECT_EQ(view.visibleRows().constFirst(), QStringLiteral("line 0"));
    const qsizetype perPage = view.visibleRows().size();
    ASSERT_GT(perPage, 3);
    QTest::keyClick(&view, Qt::Key_PageDown);
    const QStringList paged = view.visibleRows();
    EXPECT_GT(paged.constFirst().mid(5).toInt(), perPage - 3);
    EXPECT_EQ(paged.constLast().mid(5).toInt() - paged.constFirst().mid(5).toInt(), paged.size() - 1);

    // What is painted lines up with what hit-testing reports: the selection of a visible line is
    // drawn where its characters are said to be, and nowhere above it.
    const qsizetype start = view.toPlainText().indexOf(paged.at(2) + u'\n');
    view.setSelection(start, start + paged.at(2).size());
    const QImage image = view.viewport()->grab().toImage();
    const QColor highlight = view.palette().color(QPalette::Highlight);
    // The blank between "line" and the number.
    const QRect rect = view.cursorRect(start + 4);
    const qreal ratio = image.devicePixelRatio();
    auto pixel = [&](int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
    EXPECT_EQ(pixel(rect.left() + 2, rect.center().y()), highlight);
    EXPECT_NE(pixel(rect.left() + 2, rect.top() - 2), highlight);
}

TEST(LogTextView, WrapsAtBlanksOrAnywhereAndRewrapsOnResize)
{
    ShownView shown;
    VelmoraLogTextView& view = shown.view;
    QString words;
    for (int i = 0; i < 60; ++i) {
        words += QStringLiteral("word%1 ").arg(i, 2, 10, QLatin1Char('0'));
    }
    const QString unbroken(300, u'x');
    view.apply(words + u'\n' + unbroken, true, true);
    EXPECT_EQ(view.lineCount(), 2);
    const QStringList rows = shown.allRows();
    ASSERT_GT(rows.size(), 4);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);

    // Rows join back into the lines; word rows end after a blank, so no word is cut.
    QString first;
    QString second;
    for (const QString& row : rows) {
        (row.startsWith(u'x') ? second : first) += row;
        if (row.startsWith(u'w') && !row.endsWith(u' ')) {
            ADD_FAILURE() << "cut word row: " << row.toStdString();
        }
    }
    EXPECT_EQ(first, words);
    EXPECT_EQ(second, unbroken);
    // Every row fits, blanks at its end aside, measured as the font draws it.
    const QFontMetricsF metrics(view.font());
    const qreal room = view.viewport()->width() - 2 * VelmoraLogTextView::margin;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& row = rows.at(i);
        EXPECT_LE(metrics.horizontalAdvance(row.trimmed()), room + 0.5) << row.toStdString();
        // and is full: the next word would not have fitted.
        if (row.startsWith(u'w') && rows.at(i + 1).startsWith(u'w')) {
            EXPECT_GT(metrics.horizontalAdvance(row + QStringLiteral("word00")), room) << row.toStdString();
        }
    }

    // A narrower view wraps into more rows; the end stays in view while following.
    const qsizetype wide = view.rowCount();
    view.resize(260, 240);
    QApplication::processEvents();
    EXPECT_GT(view.rowCount(), wide);
    EXPECT_EQ(shown.bar()->value(), shown.bar()->maximum());
    EXPECT_TRUE(view.visibleRows().constLast().startsWith(u'x'));

    // Without wrapping a line is one row and the view scrolls sideways.
    view.apply(view.toPlainText(), false, true);
    EXPECT_EQ(view.rowCount(), 2);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 1000);
}

TEST(LogTextView, MouseSelectionAndKeysCopyExactTextAcrossLines)
{
    ShownView shown(QSize(520, 240));
    VelmoraLogTextView& view = shown.view;
    const QString text = QStringLiteral("abc\r\n日本語のテキスト 👍🏽 ok 🇯🇵\nlast\tline");
    view.apply(text, true, true);
    EXPECT_EQ(view.lineCount(), 3);
    view.setFocus();

    // From "b" to just after "ok": CR LF comes out as LF.
    const qsizetype ok = text.indexOf(QStringLiteral("ok"));
    shown.drag(1, ok + 2);
    EXPECT_EQ(view.selectedText(), QStringLiteral("bc\n日本語のテキスト 👍🏽 ok"));
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc\n日本語のテキスト 👍🏽 ok"));

    // Backwards, from the flag's end into the Japanese: wide characters are whole cells.
    const qsizetype flagEnd = text.indexOf(u'\n', 5);
    const qsizetype te = text.indexOf(QStringLiteral("テ"));
    shown.drag(flagEnd, te);
    EXPECT_EQ(view.selectedText(), QStringLiteral("テキスト 👍🏽 ok 🇯🇵"));
    EXPECT_GT(view.cursorRect(te + 1).left() - view.cursorRect(te).left(),
              view.cursorRect(2).left() - view.cursorRect(1).left());

    // A click inside the emoji never lands inside its cluster.
    const qsizetype thumb = text.indexOf(QStringLiteral("👍"));
    const QRect thumbRect = view.cursorRect(thumb);
    const qsizetype hit = view.offsetAt(QPoint(thumbRect.left() + 3, thumbRect.center().y()));
    EXPECT_TRUE(hit == thumb || hit == thumb + 4) << hit;

    // Shift-click extends; Ctrl+A takes everything.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, shown.at(0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, shown.at(3));
    EXPECT_EQ(view.selectedText(), QStringLiteral("abc"));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc\n日本語のテキスト 👍🏽 ok 🇯🇵\nlast\tline"));

    // Typing changes nothing; the text is read-only.
    QTest::keyClicks(&view, QStringLiteral("zz"));
    EXPECT_EQ(view.toPlainText(), text);

    // Assistive technology reads the text and the selection.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("ログ出力"));
    EXPECT_TRUE(accessible->state().readOnly);
    ASSERT_NE(accessible->textInterface(), nullptr);
    EXPECT_EQ(accessible->textInterface()->characterCount(), text.size());
    EXPECT_EQ(accessible->textInterface()->text(5, 8), QStringLiteral("日本語"));
    int from = -1;
    int to = -1;
    accessible->textInterface()->selection(0, &from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, text.size());
}

TEST(LogTextView, AppendedTextFollowsAtTheBottomAndKeepsAPositionAbove)
{
    ShownView shown;
    VelmoraLogTextView& view = shown.view;
    QSignalSpy follows(&view, &VelmoraLogTextView::followsTailChanged);
    QString text = numberedTextLines(100);
    view.apply(text, true, true);
    ASSERT_EQ(shown.bar()->value(), shown.bar()->maximum());

    text += QStringLiteral("\nmore 1\nmore 2");
    view.apply(text, true, view.followsTail());
    EXPECT_EQ(shown.bar()->value(), shown.bar()->maximum());
    EXPECT_EQ(view.visibleRows().constLast(), QStringLiteral("more 2"));
    EXPECT_EQ(follows.count(), 0) << "its own scrolling is not the user's";

    // Scrolled up by the user: appending keeps the same rows in view.
    shown.bar()->setValue(shown.bar()->maximum() / 3);
    ASSERT_FALSE(view.followsTail());
    ASSERT_EQ(follows.count(), 1);
    const int value = shown.bar()->value();
    const QStringList before = view.visibleRows();
    text += QStringLiteral("\n") + numberedTextLines(50);
    view.apply(text, true, view.followsTail());
    EXPECT_EQ(shown.bar()->value(), value);
    EXPECT_EQ(view.visibleRows(), before);
    EXPECT_FALSE(view.followsTail());

    // Back at the end, the next output is followed again.
    shown.bar()->setValue(shown.bar()->maximum());
    ASSERT_TRUE(view.followsTail());
    text += QStringLiteral("\nlast");
    view.apply(text, true, view.followsTail());
    EXPECT_EQ(view.visibleRows().constLast(), QStringLiteral("last"));
}

TEST(LogTextView, GrowingTextLaysOutAsTheWholeText)
{
    // A piece appended in any place, a split CR LF included, gives the rows a fresh view gives.
    const QString full = QStringLiteral("first\r\nsecond\rthird\r\n") + QString(500, u'y') +
                         QStringLiteral(" 漢字かな\tend\r\n\r\nlast");
    for (const bool wraps : {true, false}) {
        ShownView fresh;
        fresh.view.apply(full, wraps, true);
        QList<qsizetype> splits;
        for (qsizetype split = 1; split < 30; ++split) {
            splits.append(split);
        }
        const qsizetype blankLine = full.indexOf(QStringLiteral("\r\n\r\n"));
        splits << 300 << full.indexOf(u'漢') + 1 << blankLine + 1 << blankLine + 2 << blankLine + 3 << full.size() - 2;
        for (const qsizetype split : splits) {
            SCOPED_TRACE(split);
            ShownView grown;
            grown.view.apply(full.left(split), wraps, true);
            grown.view.apply(full.left(split + 1), wraps, true);
            grown.view.apply(full, wraps, true);
            EXPECT_EQ(grown.view.lineCount(), fresh.view.lineCount());
            EXPECT_EQ(grown.allRows(), fresh.allRows());
        }
        EXPECT_EQ(fresh.view.lineCount(), 6);
    }
}

TEST(LogTextView, LineBreaksTabsAndControls)
{
    ShownView shown;
    VelmoraLogTextView& view = shown.view;
    const QString text = QStringLiteral("a\tb\r\nc\rd\n\x1b[31me\x1b[0m");
    view.apply(text, false, true);
    EXPECT_EQ(view.lineCount(), 4);
    EXPECT_EQ(shown.allRows(),
              (QStringList{QStringLiteral("a\tb"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("\x1b[31me\x1b[0m")}));
    // A tab moves to the next 80-pixel stop, as text layouts place them.
    EXPECT_EQ(view.cursorRect(2).left() - view.cursorRect(0).left(), 80);
    // Escape characters take no room; the sequence's printable rest does.
    const qsizetype escape = text.indexOf(u'\x1b');
    EXPECT_EQ(view.cursorRect(escape + 1).left(), view.cursorRect(escape).left());

    view.setSelection(0, text.size());
    EXPECT_EQ(view.selectedText(), QStringLiteral("a\tb\nc\nd\n\x1b[31me\x1b[0m"));
}

TEST(LogTextView, EmptyTextAndOneMebibyteWithoutLineBreaks)
{
    ShownView shown;
    VelmoraLogTextView& view = shown.view;
    view.apply(QString(), true, true);
    EXPECT_EQ(view.rowCount(), 1);
    EXPECT_EQ(view.visibleRows(), QStringList{QString()});
    EXPECT_EQ(view.offsetAt(QPoint(200, 200)), 0);
    view.selectAll();
    EXPECT_FALSE(view.hasSelection());
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_FALSE(view.viewport()->grab().isNull());

    // One line of a mebibyte: wrapped into rows with the end in view, and scrolled sideways unwrapped.
    QString huge(1 << 20, u'a');
    for (qsizetype i = 0; i < huge.size(); i += 4099) {
        huge[i] = u'b';
    }
    view.apply(huge, true, true);
    EXPECT_EQ(view.lineCount(), 1);
    EXPECT_GT(view.rowCount(), 1000);
    EXPECT_TRUE(huge.endsWith(view.visibleRows().constLast()));
    EXPECT_FALSE(view.viewport()->grab().isNull());
    view.apply(huge, false, true);
    EXPECT_EQ(view.rowCount(), 1);
    QScrollBar* sideways = view.horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    EXPECT_EQ(sideways->value(), sideways->maximum());
    EXPECT_FALSE(view.viewport()->grab().isNull());
    const qsizetype right = view.offsetAt(QPoint(view.viewport()->width() - VelmoraLogTextView::margin - 1, 20));
    EXPECT_GT(right, huge.size() - 4);
    view.selectAll();
    EXPECT_EQ(view.selectedText(), huge);
}
