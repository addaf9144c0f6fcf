#include "FocusRingProbe.h"
#include "core/text/LogPresentation.h"
#include "ui/kit/VelmoraLogPicker.h"
#include "ui/kit/VelmoraLogTextView.h"
#include "ui/kit/VelmoraLogViewer.h"

#include "support/SignalWait.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace velmora;
using velmora::test::waitForCount;
using velmora::test::waitUntil;

namespace {

QString numberedLines(int count, const QString& prefix = QStringLiteral("line"))
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines.append(prefix + u' ' + QString::number(i));
    }
    return lines.join(u'\n');
}

template<typename T>
T* child(const QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString labelText(const QWidget& parent, const char* name)
{
    const QLabel* label = child<QLabel>(parent, name);
    return label ? label->text() : QString();
}

bool shown(const QWidget& parent, const char* name)
{
    const QWidget* widget = child<QWidget>(parent, name);
    return widget && widget->isVisibleTo(&parent);
}

/** A shown viewer of a fixed size, so scrolling has a real viewport. */
struct ShownViewer
{
    ShownViewer()
    {
        viewer.resize(640, 360);
        viewer.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    }
    QScrollBar* bar() const { return viewer.textView()->verticalScrollBar(); }

    VelmoraLogViewer viewer;
};

/** Holds each preparation the panel hands off until the test finishes it, on a thread of its own as a worker would. */
struct HeldPreparations
{
    struct Held
    {
        QPointer<QObject> context;
        std::function<void()> work;
        std::function<void()> done;
    };

    VelmoraLogViewer::OffThread runner()
    {
        return [this](QObject* context, std::function<void()> work, std::function<void()> done) {
            held.push_back({context, std::move(work), std::move(done)});
        };
    }

    void finish(std::size_t index)
    {
        Held& preparation = held.at(index);
        std::thread worker(preparation.work);
        worker.join();
        if (preparation.context) {
            preparation.done();
        }
    }

    std::vector<Held> held;
};

} // namespace

TEST(LogViewer, EmptyLoadingAndErrorStates)
{
    VelmoraLogViewer viewer;
    EXPECT_EQ(labelText(viewer, "logEmptyLabel"), QStringLiteral("stdoutの出力はまだありません。"));
    EXPECT_FALSE(child<QAbstractButton>(viewer, "copyLogButton")->isEnabled());
    EXPECT_TRUE(child<QAbstractButton>(viewer, "refreshLogButton")->isEnabled());
    EXPECT_EQ(labelText(viewer, "logUpdatedLabel"), QStringLiteral("未読み込み"));
    EXPECT_EQ(labelText(viewer, "logSizeLabel"), QStringLiteral("0 B"));
    EXPECT_FALSE(shown(viewer, "logErrorLabel"));
    EXPECT_FALSE(shown(viewer, "logNoteLabel"));
    EXPECT_EQ(viewer.textView(), nullptr);

    viewer.setStream(LogStream::Stderr);
    EXPECT_EQ(labelText(viewer, "logEmptyLabel"), QStringLiteral("stderrの出力はまだありません。"));

    viewer.setLoading(true);
    EXPECT_EQ(labelText(viewer, "logEmptyLabel"), QStringLiteral("出力を読み込み中…"));
    EXPECT_TRUE(shown(viewer, "logLoadingIndicator"));
    EXPECT_TRUE(shown(viewer, "logFooterLoadingIndicator"));
    EXPECT_FALSE(child<QAbstractButton>(viewer, "refreshLogButton")->isEnabled());
    viewer.setLoading(false);
    EXPECT_FALSE(shown(viewer, "logLoadingIndicator"));

    viewer.setError(QStringLiteral("ファイルを読めません"));
    EXPECT_TRUE(shown(viewer, "logErrorLabel"));
    EXPECT_EQ(labelText(viewer, "logErrorLabel"), QStringLiteral("ファイルを読めません"));
    EXPECT_EQ(labelText(viewer, "logErrorHintLabel"), QStringLiteral("ログを更新してください。"));
    EXPECT_EQ(labelText(viewer, "logEmptyLabel"), QStringLiteral("出力を表示できません。"));

    // The last good text stays visible under the error.
    viewer.setText(QStringLiteral("kept"));
    EXPECT_EQ(labelText(viewer, "logErrorHintLabel"), QStringLiteral("最後に読み込みに成功した内容を表示しています。"));
    ASSERT_NE(viewer.textView(), nullptr);
    EXPECT_EQ(viewer.textView()->toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(viewer.textView()->accessibleName(), QStringLiteral("ログ出力"));
}

TEST(LogViewer, FooterLiveAndNote)
{
    VelmoraLogViewer viewer;
    QSignalSpy liveSpy(&viewer, &VelmoraLogViewer::liveChanged);
    viewer.setLive(true);
    EXPECT_FALSE(shown(viewer, "logPausedLabel"));
    child<QCheckBox>(viewer, "liveCheckBox")->click();
    ASSERT_EQ(liveSpy.count(), 1);
    EXPECT_FALSE(liveSpy.takeFirst().at(0).toBool());
    EXPECT_TRUE(shown(viewer, "logPausedLabel"));
    EXPECT_EQ(labelText(viewer, "logPausedLabel"), QStringLiteral("· 一時停止中"));

    // Without live refresh there is neither the switch nor the pause note, whatever live holds.
    viewer.setLiveAvailable(false);
    EXPECT_FALSE(shown(viewer, "liveCheckBox"));
    EXPECT_FALSE(shown(viewer, "logPausedLabel"));

    viewer.setUpdatedAt(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)));
    const QString updated = labelText(viewer, "logUpdatedLabel");
    EXPECT_TRUE(updated.startsWith(QStringLiteral("更新 "))) << updated.toStdString();
    EXPECT_TRUE(updated.contains(QStringLiteral("05:03"))) << updated.toStdString();

    viewer.setNote(QStringLiteral("テキストを選択してCtrl+Cを押すと、選択部分をコピーできます。"));
    EXPECT_TRUE(shown(viewer, "logNoteLabel"));

    // The size counts the unprocessed text's UTF-8 bytes, also in readable mode.
    viewer.setText(QString(2048, u'x') + QStringLiteral("\x1b[31m"));
    EXPECT_EQ(labelText(viewer, "logSizeLabel"), QStringLiteral("2.0 KiB"));
}

TEST(LogViewer, FollowsTheTailOnlyWhileAtTheEnd)
{
    ShownViewer shownViewer;
    VelmoraLogViewer& viewer = shownViewer.viewer;
    QSignalSpy followingSpy(&viewer, &VelmoraLogViewer::followingChanged);
    viewer.setText(numberedLines(300));
    ASSERT_NE(viewer.textView(), nullptr);
    QScrollBar* bar = shownViewer.bar();
    ASSERT_GT(bar->maximum(), 50);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(viewer.following());
    EXPECT_FALSE(shown(viewer, "jumpToLatestButton"));

    // The user scrolls up: no longer following, and a longer text keeps the position.
    bar->setValue(10);
    EXPECT_FALSE(viewer.following());
    ASSERT_EQ(followingSpy.count(), 1);
    EXPECT_TRUE(shown(viewer, "jumpToLatestButton"));
    viewer.setText(numberedLines(400));
    EXPECT_EQ(bar->value(), 10);
    EXPECT_FALSE(viewer.following());

    // Back within the slack of the end: following again, and the next text is followed.
    bar->setValue(bar->maximum());
    EXPECT_TRUE(viewer.following());
    viewer.setText(numberedLines(500));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(viewer.following());

    // "最新へ移動" brings the end back.
    bar->setValue(0);
    ASSERT_FALSE(viewer.following());
    QTest::mouseClick(child<QAbstractButton>(viewer, "jumpToLatestButton"), Qt::LeftButton);
    EXPECT_TRUE(viewer.following());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(shown(viewer, "jumpToLatestButton"));

    // So does the menu entry, in no-wrap mode too.
    viewer.setWrap(false);
    bar->setValue(5);
    ASSERT_FALSE(viewer.following());
    child<QAction>(viewer, "followTailAction")->trigger();
    EXPECT_TRUE(viewer.following());
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(LogViewer, Keyboard_EveryStopShowsAndAPressedButtonKeepsTheFocusThroughALoad)
{
    ShownViewer shownViewer;
    VelmoraLogViewer& viewer = shownViewer.viewer;
    viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    // The caller's side of a refresh: it loads, hands over the new text, and has loaded.
    QObject::connect(&viewer, &VelmoraLogViewer::refreshRequested, &viewer, [&viewer] { viewer.setLoading(true); });
    const auto loaded = [&viewer](int lines) {
        viewer.setText(numberedLines(lines));
        viewer.setLoading(false);
        QApplication::processEvents();
    };
    viewer.setText(numberedLines(300));
    viewer.setError(QStringLiteral("ファイルを読めません"));
    shownViewer.bar()->setValue(0);
    ASSERT_TRUE(shown(viewer, "jumpToLatestButton"));

    // Every stop shows its focus; the output and the jump come after the header, where they read.
    const QList<test::ShownStop> stops = test::walkShownStops(viewer, *child<QWidget>(viewer, "stdoutSegmentButton"));
    QStringList names;
    for (const test::ShownStop& stop : stops) {
        names.append(stop.widget->objectName());
    }
    const qsizetype refresh = names.indexOf(QStringLiteral("refreshLogButton"));
    const qsizetype output = names.indexOf(QStringLiteral("logTextView"));
    const qsizetype jump = names.indexOf(QStringLiteral("jumpToLatestButton"));
    EXPECT_TRUE(names.contains(QStringLiteral("logOptionsButton"))) << names.join(u", ").toStdString();
    EXPECT_TRUE(refresh >= 0 && refresh < output && output < jump) << names.join(u", ").toStdString();
    EXPECT_EQ(test::hiddenStops(stops).toStdString(), "");

    // Refresh disables itself while it loads: it has the focus again once the text is in.
    auto* refreshButton = child<QAbstractButton>(viewer, "refreshLogButton");
    refreshButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refreshButton, Qt::Key_Space);
    ASSERT_FALSE(refreshButton->isEnabled());
    loaded(310);
    EXPECT_EQ(QApplication::focusWidget(), refreshButton);

    // So does copy, which each live reload disables for a moment.
    auto* copy = child<QAbstractButton>(viewer, "copyLogButton");
    copy->setFocus(Qt::TabFocusReason);
    viewer.setLoading(true);
    ASSERT_FALSE(copy->isEnabled());
    loaded(320);
    EXPECT_EQ(QApplication::focusWidget(), copy);

    // "最新へ移動" goes once it has jumped: the focus goes to the output it brought to the end.
    shownViewer.bar()->setValue(0);
    auto* jumpButton = child<QAbstractButton>(viewer, "jumpToLatestButton");
    jumpButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(jumpButton, Qt::Key_Space);
    ASSERT_FALSE(jumpButton->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), viewer.textView());
    EXPECT_TRUE(test::measureShownStop(viewer, *viewer.textView()).shows());
}

TEST(LogViewer, SelectionIsKeptClampedAndStopsScrolling)
{
    ShownViewer shownViewer;
    VelmoraLogViewer& viewer = shownViewer.viewer;
    viewer.setText(numberedLines(300));
    VelmoraLogTextView* view = viewer.textView();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = shownViewer.bar();

    // Selecting near the top and scrolling there; following is then asked for again.
    view->setSelection(20, 30);
    bar->setValue(0);
    viewer.followTail();
    ASSERT_TRUE(viewer.following());
    const int scrolled = bar->value();
    ASSERT_LT(scrolled, bar->maximum() - 10);

    // A selection keeps the position even while following.
    viewer.setText(numberedLines(400));
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(viewer.following());
    EXPECT_EQ(view->selectionStart(), 20);
    EXPECT_EQ(view->selectionEnd(), 30);

    // An equal text is not taken over at all: the view keeps the text it had.
    const QChar* shown = view->toPlainText().constData();
    view->apply(QString(shown, view->toPlainText().size()), true, true);
    EXPECT_EQ(view->toPlainText().constData(), shown);
    EXPECT_EQ(view->selectionStart(), 20);

    // A shorter text clamps the selection to its end.
    viewer.setText(QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz").left(25));
    EXPECT_EQ(view->selectionStart(), 20);
    EXPECT_EQ(view->selectionEnd(), 25);
    viewer.setText(QStringLiteral("short"));
    EXPECT_EQ(view->selectionStart(), 5);
    EXPECT_FALSE(view->hasSelection());
}

TEST(LogViewer, PickerKeysAndStreamSwitch)
{
    ShownViewer shownViewer;
    VelmoraLogViewer& viewer = shownViewer.viewer;
    QSignalSpy streamSpy(&viewer, &VelmoraLogViewer::streamChanged);
    viewer.setText(numberedLines(300));
    shownViewer.bar()->setValue(0);
    ASSERT_FALSE(viewer.following());
    // Watched, not just compared: the new view may be made where the old one's memory was.
    const QPointer<const VelmoraLogTextView> before = viewer.textView();

    auto* stdoutSegment = child<QAbstractButton>(viewer, "stdoutSegmentButton");
    auto* stderrSegment = child<QAbstractButton>(viewer, "stderrSegmentButton");
    EXPECT_EQ(stdoutSegment->text(), QStringLiteral("stdout"));
    EXPECT_EQ(child<QWidget>(viewer, "logStreamPicker")->accessibleName(), QStringLiteral("ログの種類"));
    stdoutSegment->setFocus();
    ASSERT_TRUE(waitUntil([&] { return stdoutSegment->hasFocus(); }));

    QTest::keyClick(stdoutSegment, Qt::Key_Up);
    QTest::keyClick(stdoutSegment, Qt::Key_Down);
    EXPECT_EQ(streamSpy.count(), 0);

    QTest::keyClick(stdoutSegment, Qt::Key_Right);
    ASSERT_EQ(streamSpy.count(), 1);
    EXPECT_EQ(streamSpy.takeFirst().at(0).value<LogStream>(), LogStream::Stderr);
    EXPECT_EQ(viewer.stream(), LogStream::Stderr);
    EXPECT_TRUE(stderrSegment->hasFocus());
    EXPECT_TRUE(stderrSegment->isChecked());
    EXPECT_FALSE(stdoutSegment->isChecked());
    // A switch starts the other stream afresh at its end.
    EXPECT_TRUE(viewer.following());
    EXPECT_TRUE(before.isNull() || viewer.textView() != before.data());

    QTest::keyClick(stderrSegment, Qt::Key_Right);
    EXPECT_EQ(streamSpy.count(), 0);

    QTest::keyClick(stderrSegment, Qt::Key_Left);
    EXPECT_EQ(viewer.stream(), LogStream::Stdout);
    EXPECT_TRUE(stdoutSegment->hasFocus());

    QTest::mouseClick(stderrSegment, Qt::LeftButton);
    EXPECT_EQ(viewer.stream(), LogStream::Stderr);
    EXPECT_EQ(streamSpy.count(), 2);
}

TEST(LogViewer, CopyPutsTheShownOutputOnTheClipboardAndConfirmsOnce)
{
    VelmoraLogViewer viewer;
    viewer.setCopyConfirmationInterval(250);
    QSignalSpy copiedSpy(&viewer, &VelmoraLogViewer::copiedChanged);
    auto* copyButton = child<QAbstractButton>(viewer, "copyLogButton");
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));

    viewer.setText(QStringLiteral("\x1b[32mok\x1b[0m done"));
    ASSERT_TRUE(copyButton->isEnabled());
    QTest::mouseClick(copyButton, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ok done"));
    EXPECT_TRUE(viewer.copied());
    EXPECT_EQ(copyButton->accessibleName(), QStringLiteral("コピー済み"));

    // A second copy does not extend the confirmation.
    QTest::qWait(150);
    child<QAction>(viewer, "rawOutputAction")->trigger();
    QTest::mouseClick(copyButton, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\x1b[32mok\x1b[0m done"));
    ASSERT_TRUE(waitForCount(copiedSpy, 2, 2000));
    EXPECT_FALSE(viewer.copied());
    EXPECT_EQ(copyButton->accessibleName(), QStringLiteral("ログをコピー"));
    QTest::qWait(200);
    EXPECT_EQ(copiedSpy.count(), 2);

    // A stream switch ends the confirmation at once.
    QTest::mouseClick(copyButton, Qt::LeftButton);
    ASSERT_TRUE(viewer.copied());
    viewer.setStream(LogStream::Stderr);
    EXPECT_FALSE(viewer.copied());
    QTest::qWait(300);
    EXPECT_EQ(copiedSpy.count(), 4);

    // Only escape sequences: nothing to show, yet copy works and copies the empty readable text.
    viewer.setRaw(false);
    viewer.setText(QStringLiteral("\x1b[2J\x1b[H"));
    EXPECT_EQ(viewer.textView(), nullptr);
    EXPECT_TRUE(copyButton->isEnabled());
    QTest::mouseClick(copyButton, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    EXPECT_EQ(labelText(viewer, "logSizeLabel"), QStringLiteral("7 B"));

    viewer.setLoading(true);
    EXPECT_FALSE(copyButton->isEnabled());
}

TEST(LogViewer, HugeTextStaysResponsive)
{
    ShownViewer shownViewer;
    VelmoraLogViewer& viewer = shownViewer.viewer;
    // 1 MiB: many short lines and one very long one.
    QString text = numberedLines(40'000, QStringLiteral("\x1b[1mrow\x1b[0m"));
    text += u'\n' + QString(1 << 19, u'a');
    text.truncate(1 << 20);
    viewer.setText(text);
    ASSERT_NE(viewer.textView(), nullptr);
    EXPECT_EQ(shownViewer.bar()->value(), shownViewer.bar()->maximum());
    viewer.setText(text + QStringLiteral("\nmore"));
    EXPECT_TRUE(viewer.following());
    EXPECT_TRUE(viewer.textView()->toPlainText().endsWith(QStringLiteral("more")));
}

TEST(LogViewer, LargeTextsAreLaidOutOffTheMainThreadAndTheNewestPreparationWins)
{
    ShownViewer shownViewer;
    VelmoraLogViewer& viewer = shownViewer.viewer;
    HeldPreparations preparations;
    viewer.setOffThread(preparations.runner());
    // Laid out on the main thread, for comparison.
    ShownViewer reference;

    viewer.setText(QStringLiteral("small\n"));
    EXPECT_TRUE(preparations.held.empty());
    ASSERT_NE(viewer.textView(), nullptr);
    EXPECT_EQ(viewer.textView()->toPlainText(), QStringLiteral("small\n"));

    // Over a mebibyte: coloured wide-character lines and one long line that wraps at blanks.
    QString big = numberedLines(60'000, QStringLiteral("\x1b[32mビルド\x1b[0m module \uFFFD"));
    big += u'\n' + QString(200, u'w').replace(u'w', QStringLiteral("word ")) + QStringLiteral("\nlast line");
    ASSERT_GE(big.size(), VelmoraLogViewer::offThreadThreshold);
    viewer.setText(big);
    ASSERT_EQ(preparations.held.size(), 1U);
    EXPECT_TRUE(viewer.preparing());
    // Until the rows are ready the earlier output stays, and nothing half-prepared can be copied.
    EXPECT_EQ(viewer.textView()->toPlainText(), QStringLiteral("small\n"));
    EXPECT_FALSE(child<QAbstractButton>(viewer, "copyLogButton")->isEnabled());
    preparations.finish(0);
    EXPECT_FALSE(viewer.preparing());
    EXPECT_EQ(viewer.output(), LogPresentation::readable(big));
    EXPECT_EQ(viewer.textView()->toPlainText(), viewer.output());
    EXPECT_TRUE(child<QAbstractButton>(viewer, "copyLogButton")->isEnabled());
    EXPECT_EQ(labelText(viewer, "logSizeLabel"), LogPresentation::byteCount(big));

    reference.viewer.setText(big);
    VelmoraLogTextView* view = viewer.textView();
    VelmoraLogTextView* expected = reference.viewer.textView();
    EXPECT_EQ(view->lineCount(), 60'002);
    EXPECT_EQ(view->rowCount(), expected->rowCount());
    EXPECT_GT(view->rowCount(), view->lineCount()); // the long line wraps
    // Following: the tail is in view; the head is where the text starts.
    EXPECT_EQ(shownViewer.bar()->value(), shownViewer.bar()->maximum());
    EXPECT_EQ(view->visibleRows(), expected->visibleRows());
    EXPECT_EQ(view->visibleRows().constLast(), QStringLiteral("last line"));
    shownViewer.bar()->setValue(0);
    EXPECT_EQ(view->visibleRows().constFirst(), QStringLiteral("ビルド module \uFFFD 0"));
    EXPECT_FALSE(viewer.following());

    // Unwrapped raw text is prepared again; a preparation overtaken by a newer one lands unseen.
    viewer.setWrap(false);
    viewer.setRaw(true);
    ASSERT_EQ(preparations.held.size(), 3U);
    preparations.finish(2);
    EXPECT_EQ(viewer.output(), big);
    EXPECT_EQ(view->toPlainText(), big);
    EXPECT_FALSE(view->wraps());
    EXPECT_EQ(view->rowCount(), view->lineCount());
    preparations.finish(1);
    EXPECT_EQ(view->toPlainText(), big);
    EXPECT_FALSE(view->wraps());

    // A panel gone before its preparation ends gets nothing.
    viewer.setText(big + QStringLiteral("\nmore"));
    ASSERT_EQ(preparations.held.size(), 4U);
    auto doomed = std::make_unique<VelmoraLogViewer>();
    doomed->setOffThread(preparations.runner());
    doomed->setText(big);
    ASSERT_EQ(preparations.held.size(), 5U);
    doomed.reset();
    preparations.finish(4);
    preparations.finish(3);
    EXPECT_TRUE(view->toPlainText().endsWith(QStringLiteral("\nmore")));
}

TEST(LogViewer, AWholeTextEndingWithTheShownLinesKeepsTheSelectionAndTheScreenOnThem)
{
    ShownViewer shownViewer;
    VelmoraLogViewer& viewer = shownViewer.viewer;
    HeldPreparations preparations;
    viewer.setOffThread(preparations.runner());
    const QString tail = numberedLines(300, QStringLiteral("tail"));
    const QString head = numberedLines(80'000, QStringLiteral("\x1b[2mhead\x1b[0m")) + u'\n';
    ASSERT_GE(head.size(), VelmoraLogViewer::offThreadThreshold);

    // Following: the end stays in view.
    viewer.setText(tail);
    const QStringList atEnd = viewer.textView()->visibleRows();
    viewer.setText(head + tail);
    ASSERT_EQ(preparations.held.size(), 1U);
    preparations.finish(0);
    EXPECT_EQ(viewer.textView()->visibleRows(), atEnd);
    EXPECT_TRUE(viewer.following());

    // Scrolled up with a selection in the shown lines: both stay on the same characters.
    viewer.setText(tail);
    VelmoraLogTextView* view = viewer.textView();
    shownViewer.bar()->setValue(0);
    const qsizetype at = tail.indexOf(QStringLiteral("tail 7\n"));
    view->setSelection(at, at + 6);
    const QStringList scrolled = view->visibleRows();
    ASSERT_EQ(scrolled.constFirst(), QStringLiteral("tail 0"));
    viewer.setText(head + tail);
    ASSERT_EQ(preparations.held.size(), 2U);
    preparations.finish(1);
    EXPECT_EQ(view->toPlainText(), LogPresentation::readable(head) + tail);
    EXPECT_EQ(view->selectedText(), QStringLiteral("tail 7"));
    EXPECT_EQ(view->visibleRows().constFirst(), scrolled.constFirst());
    EXPECT_FALSE(viewer.following());

    // The same text again costs nothing; an equal copy (a reload) is prepared again rather than compared on
    // this thread, and the screen and the selection stay.
    viewer.setText(viewer.text());
    EXPECT_EQ(preparations.held.size(), 2U);
    viewer.setText(head + tail);
    ASSERT_EQ(preparations.held.size(), 3U);
    preparations.finish(2);
    EXPECT_EQ(view->selectedText(), QStringLiteral("tail 7"));
    EXPECT_EQ(view->visibleRows().constFirst(), scrolled.constFirst());
}
