/*
 * Drives the run log sheet through loading, periodic refresh, the preview of the last lines and
 * closing, and checks what its model and viewer then hold. A sheet built from a summary asks for
 * the record once it is shown; a test then settles the reads or answers them by hand before it
 * asserts. Reads come from the real history over the fixture's database or from `manual`, where
 * waiting requests are answered by index, so the order of calls in a test decides which request is
 * which. Ticks are called directly, and the time they stamp comes from the fixture's clock.
 */
#include "JobDetailFixture.h"
#include "../kit/FocusRingProbe.h"

#include "core/text/LogPresentation.h"
#include "platform/linux/DesktopAppearance.h"
#include "storage/sql/Connection.h"
#include "support/SignalWait.h"
#include "ui/jobdetail/LogDetailDialog.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraLogTextView.h"
#include "ui/kit/VelmoraLogViewer.h"
#include "ui/kit/VelmoraTheme.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmora {
namespace {

// The layout is flushed first, so that labels rebuilt by the last refresh are the ones found. The
// text is returned only for exactly one match. Otherwise the name and the count come back, for
// example `<runState × 0>`, so a failed comparison tells a missing label from a doubled one and
// first() is not called on an empty list.
QString labelText(QWidget* root, const QString& name)
{
    test::flushLayout();
    const QList<VelmoraLabel*> found = root->findChildren<VelmoraLabel*>(name);
    return found.size() == 1 ? found.first()->text() : u"<%1 × %2>"_s.arg(name).arg(found.size());
}

class LogDetailTest : public test::JobDetailFixture
{
protected:
    /** The sheet for a run as the history hands it over: a summary without output. */
    std::unique_ptr<LogDetailDialog> sheetFor(const ExecutionLog& run, RunReader reader)
    {
        // Works on a copy, so the caller's run keeps its outputs for comparison. With both outputs
        // reset, the sheet has to read the record itself.
        ExecutionLog summary = run;
        summary.stdout.reset();
        summary.stderr.reset();
        return std::make_unique<LogDetailDialog>(summary, u"夜間バックアップ"_s, clock, std::move(reader));
    }

    /** Counts the record reads that go to the database. */
    RunReader countingReader()
    {
        // `real` is captured by value because the returned reader outlives this call, while `this`
        // is needed for the counter, so a sheet using the reader must not outlive the fixture. The
        // other two functions pass through uncounted: reading only the last lines leaves `reads`
        // as it is.
        RunReader real = RunReader::from(history);
        return RunReader{
            real.runsOfJob,
            [this, real](const QString& id, QObject* context, RunReader::Done<std::optional<ExecutionLog>> done) {
                // Counted when the read is asked for, not when it is answered.
                ++reads;
                real.runLog(id, context, std::move(done));
            },
            real.runTail};
    }

    /** Stores `bytes` as one output of the run exactly as another tool may have, valid UTF-8 or not. */
    void storeOutputBytes(const ExecutionLog& run, const char* column, const QByteArray& bytes)
    {
        // SQLite's cast from blob to text keeps the bytes as they are, so ill-formed UTF-8 reaches
        // the column, which a QString could not carry. The bytes of "boom" become X'626f6f6d'.
        // Empty bytes become X'', which stores an empty text and not NULL.
        database->writer().write([&](Connection& connection) {
            connection.execute(u"UPDATE execution_logs SET %1 = CAST(X'%2' AS TEXT) WHERE id = '%3'"_s.arg(
                QLatin1String(column), QString::fromLatin1(bytes.toHex()), run.id));
        });
    }

    /** The real history reads the last lines; the whole records wait in `manual` until the test answers. */
    RunReader tailFirstReader()
    {
        // Only runLog is replaced. runTail still goes to the history, so settleReads() delivers
        // the preview while the request for the whole record stays open in manual.logs.
        RunReader reader = RunReader::from(history);
        reader.runLog = manual.reader().runLog;
        return reader;
    }

    // Goes up with each runLog call made through countingReader(), first loads and refreshes
    // alike.
    int reads = 0;
    using M = test::ManualRunReader;
};

/** Lines from `line(i)` until just past `bytes`, then `pad` appended until `cutsWell` holds for where a tail starts. */
QByteArray outputOf(qint64 bytes, const std::function<QByteArray(int)>& line,
                    const std::function<bool(const QByteArray&, qsizetype)>& cutsWell)
{
    QByteArray out;
    // Whole lines are added, so the result can exceed `bytes` by part of a line. `bytes` must be
    // larger than previewBytes, or the cut offset below is not a valid index.
    for (int i = 0; out.size() < bytes; ++i) {
        out += line(i);
    }
    // The tail starts at size - previewBytes, so each `x` at the end moves the cut one byte
    // forward through text that stays the same: a cut on CR lands on the LF after one `x`. The
    // wanted spot has to occur within 64 consecutive bytes, which holds when it comes once in
    // every short line.
    for (int pad = 0; pad < 64 && !cutsWell(out, out.size() - LogDetailModel::previewBytes); ++pad) {
        out += 'x';
    }
    return out;
}

// Without a line break indexOf() gives -1, and left(-1) returns the whole text. The CR of a CR LF
// ending goes as well, because the rows it is compared with carry no line ending: `step 0 ok\r\n`
// gives `step 0 ok`.
QString firstLine(const QString& text)
{
    QString line = text.left(text.indexOf(u'\n'));
    if (line.endsWith(u'\r')) {
        line.chop(1);
    }
    return line;
}

// The run starts without an end or an exit code, which keeps the timer active. Each tick is
// settled before the next one, so `reads` goes from 1 to 2 to 3 only when a tick really asks for
// the record.
TEST_F(LogDetailTest, ARunningJobsOutputGrowsFromTheDatabaseUntilItEnds)
{
    const CronJob job = saveJob();
    ExecutionLog run = saveRun(job, at(10, 11, 59), std::nullopt, std::nullopt, u"line 1\n"_s);
    auto sheet = sheetFor(run, countingReader());
    sheet->show();
    EXPECT_TRUE(sheet->refreshTimer()->isActive());
    EXPECT_EQ(sheet->refreshTimer()->interval(), 2000);
    settleReads();
    LogDetailModel& model = sheet->model();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(sheet->viewer()->text(), u"line 1\n"_s);
    EXPECT_EQ(model.updatedAt(), clock.now());
    EXPECT_EQ(labelText(sheet.get(), u"runState"_s), u"実行中…"_s);
    EXPECT_EQ(sheet->findChild<VelmoraHeaderIcon*>(u"statusGlyph"_s)->symbol(), u"clock"_s);
    // An unfinished run has no duration, so the label must be absent, not just empty.
    EXPECT_TRUE(sheet->findChildren<VelmoraLabel*>(u"runDuration"_s).isEmpty());

    // The job writes more; the next tick shows it.
    run.stdout = u"line 1\nline 2\n"_s;
    database->saveLog(run);
    clock.advanceSecs(2);
    sheet->onRefreshTick();
    // Has to be checked before the reads settle: the loading state lasts only from the tick to its
    // answer.
    EXPECT_TRUE(model.viewerLoading());
    settleReads();
    EXPECT_EQ(sheet->viewer()->text(), u"line 1\nline 2\n"_s);
    EXPECT_EQ(model.updatedAt(), clock.now());

    // Live off: the next tick reads nothing; on again, it reads.
    sheet->viewer()->setLive(false);
    model.setLive(false);
    sheet->onRefreshTick();
    settleReads();
    EXPECT_EQ(reads, 2);
    // Setting the model's flag is enough for ticks to read again.
    model.setLive(true);

    // The run ends with a failure: the header changes, the stream stays, the reads stop.
    run.finishedAt = run.startedAt.addSecs(90);
    run.exitCode = 2;
    // Error text is added on purpose: a failed run with text on stderr opens on stderr at its
    // first load, and a refresh must not do the same.
    run.stderr = u"boom\n"_s;
    database->saveLog(run);
    sheet->onRefreshTick();
    settleReads();
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(labelText(sheet.get(), u"runState"_s), u"終了コード 2"_s);
    EXPECT_EQ(sheet->findChild<VelmoraLabel*>(u"runState"_s)->role(), ThemeColor::Danger);
    // The run ended 90 seconds after its start: one full minute and 30 seconds over.
    EXPECT_EQ(labelText(sheet.get(), u"runDuration"_s), u"1m 30s"_s);
    EXPECT_EQ(sheet->findChild<VelmoraHeaderIcon*>(u"statusGlyph"_s)->symbol(), u"xmark"_s);
    EXPECT_EQ(model.selectedTab(), LogStream::Stdout) << "a refresh never switches the stream";
    sheet->onRefreshTick();
    settleReads();
    EXPECT_EQ(reads, 3);

    // Closing stops the clock.
    sheet->reject();
    EXPECT_FALSE(sheet->refreshTimer()->isActive());
}

// The sheet starts from a summary, so it stands on stdout at first and moves to stderr once the
// record has been read. Raw mode, the user's choice of stream and the copied text are then checked
// on the same sheet.
TEST_F(LogDetailTest, AFailedRunOpensOnStderrAndStreamsRawTextAndCopyFollowTheViewer)
{
    const CronJob job = saveJob();
    const QString ansi = u"\x1b[31mred\x1b[0m text\n"_s;
    const ExecutionLog run = saveRun(job, at(10, 11, 0), 12.34, 137, u"out\n"_s, ansi,
                                     ExecutionLog::ExecutionTrigger::Cli);
    auto sheet = sheetFor(run, RunReader::from(history));
    EXPECT_EQ(sheet->size(), QSize(744, 576));
    EXPECT_EQ(sheet->model().selectedTab(), LogStream::Stdout) << "a summary opens on stdout";
    sheet->show();
    settleReads();
    VelmoraLogViewer* viewer = sheet->viewer();
    EXPECT_EQ(sheet->model().selectedTab(), LogStream::Stderr);
    EXPECT_EQ(viewer->stream(), LogStream::Stderr);
    EXPECT_EQ(viewer->output(), u"red text\n"_s) << "readable by default";
    viewer->setRaw(true);
    EXPECT_EQ(viewer->output(), ansi);
    viewer->setRaw(false);
    // The stored 12.34 seconds are shown with one decimal.
    EXPECT_EQ(labelText(sheet.get(), u"runDuration"_s), u"12.3s"_s);
    EXPECT_EQ(labelText(sheet.get(), u"runDate"_s), u"2026-03-10 11:00:00"_s);
    EXPECT_EQ(sheet->findChild<VelmoraBadge*>(u"triggerBadge"_s)->text(), u"cli"_s);

    // The user picks stdout through the viewer; a forced reload keeps it.
    emit viewer->streamChanged(LogStream::Stdout);
    EXPECT_EQ(sheet->model().selectedTab(), LogStream::Stdout);
    EXPECT_EQ(viewer->text(), u"out\n"_s);
    emit viewer->refreshRequested();
    settleReads();
    // The first load moved this failed run to stderr. After a choice by the user, a reload must
    // leave the stream alone.
    EXPECT_EQ(sheet->model().selectedTab(), LogStream::Stdout);

    // copy() takes the stream shown, so the clipboard receives stdout although the sheet opened on
    // stderr.
    viewer->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"out\n"_s);
}

// Requests collect in manual.logs in the order they are asked: 0 is the first load, 1 the refresh,
// 2 the forced load, 3 to 5 are later refreshes, 6 and 7 the refresh and load open at closing, and
// 8 belongs to the second sheet. One call more or less shifts every index after it.
TEST_F(LogDetailTest, LoadsAndRefreshesRaceAsTheyShould)
{
    // This run is not saved in the database, so the sheet learns of its changes only through the
    // answers given below.
    ExecutionLog running = ExecutionLog::create(u"R"_s, u"J"_s, ExecutionLog::ExecutionTrigger::Scheduled, at(10, 11, 0));
    auto sheet = sheetFor(running, manual.reader());
    LogDetailModel& model = sheet->model();
    sheet->show();
    ASSERT_EQ(manual.logs.size(), 1);
    EXPECT_TRUE(model.isLoadingOutput());

    // A tick during the load starts a refresh; another tick meanwhile starts nothing.
    sheet->onRefreshTick();
    sheet->onRefreshTick();
    ASSERT_EQ(manual.logs.size(), 2);
    // A forced load cancels the load, not the refresh.
    model.loadOutputIfNeeded(true);
    ASSERT_EQ(manual.logs.size(), 3);

    // Two later states of the same run. Neither has an exit code, so the run stays unfinished and
    // ticks go on asking.
    ExecutionLog v1 = running;
    v1.stdout = u"one"_s;
    ExecutionLog v2 = running;
    v2.stdout = u"one two"_s;
    M::answer(manual.logs[0], M::value(std::optional<ExecutionLog>(running)));
    EXPECT_TRUE(model.isLoadingOutput()) << "a cancelled load touches nothing";
    EXPECT_FALSE(model.loadedLog());
    // The refresh still publishes, although a forced load was started after it. That load, request
    // 2, is open until it is answered with a failure below.
    M::answer(manual.logs[1], M::value(std::optional<ExecutionLog>(v1)));
    EXPECT_EQ(model.currentOutput(), u"one"_s);
    EXPECT_FALSE(model.refreshInFlight());
    M::answer(manual.logs[2], M::failure<std::optional<ExecutionLog>>("database is locked"));
    EXPECT_EQ(model.outputError(), u"出力を読み込めませんでした：database is locked"_s);
    EXPECT_EQ(model.currentOutput(), u"one"_s) << "the output read last stays";

    // A refresh clears the error; one that finds the run gone says so, at every tick.
    clock.advanceSecs(2);
    sheet->onRefreshTick();
    M::answer(manual.logs[3], M::value(std::optional<ExecutionLog>(v2)));
    EXPECT_EQ(model.outputError(), std::nullopt);
    // The clock was moved two seconds before the tick, so this holds only if the refresh stamped
    // the time anew.
    EXPECT_EQ(model.updatedAt(), clock.now());
    sheet->onRefreshTick();
    // An empty optional is a read that succeeded and found no record, which is reported
    // differently from a read that failed.
    M::answer(manual.logs[4], M::value(std::optional<ExecutionLog>()));
    EXPECT_EQ(model.outputError(), u"この実行ログはもう利用できません。"_s);
    sheet->onRefreshTick();
    M::answer(manual.logs[5], M::failure<std::optional<ExecutionLog>>("disk I/O error"));
    // A failed refresh has other wording than the failed load above. In both cases the output read
    // last stays.
    EXPECT_EQ(model.outputError(), u"出力を更新できませんでした：disk I/O error"_s);
    EXPECT_EQ(sheet->viewer()->text(), u"one two"_s);

    // Closing with both reads out: neither publishes.
    sheet->onRefreshTick();
    model.loadOutputIfNeeded(true);
    // reject() closes the sheet without destroying it, so `model` can still be asked after the
    // answers.
    sheet->reject();
    // An answer with an exit code would end the run if it were published, so isUnfinished() below
    // shows that both answers were dropped.
    ExecutionLog finished = v2;
    finished.exitCode = 0;
    M::answer(manual.logs[6], M::value(std::optional<ExecutionLog>(finished)));
    M::answer(manual.logs[7], M::value(std::optional<ExecutionLog>(finished)));
    EXPECT_TRUE(model.isUnfinished());

    // After destruction an answer reaches nothing at all.
    auto gone = sheetFor(running, manual.reader());
    gone->show();
    // Destroys the sheet while request 8 is open. There is nothing left to assert on: the test
    // holds if the answer that follows does not touch the destroyed objects.
    gone.reset();
    M::answer(manual.logs[8], M::value(std::optional<ExecutionLog>(finished)));
}

TEST_F(LogDetailTest, EveryTabStopShowsItsFocusInBothAppearances)
{
    const CronJob job = saveJob();
    const ExecutionLog run = saveRun(job, at(10, 11, 0), 2.0, 1, u"built\n"_s, u"failed\n"_s);
    auto sheet = sheetFor(run, RunReader::from(history));
    DesktopAppearance appearance;
    VelmoraTheme::setAppearance(&appearance);
    // Declared after `appearance` and therefore run before it is destroyed, also when an ASSERT
    // leaves the test early. The theme lets go of the pointer while the object still exists.
    const auto restore = qScopeGuard([] { VelmoraTheme::setAppearance(nullptr); });
    sheet->show();
    sheet->activateWindow();
    // A widget has the keyboard focus only in an active window, so walking the stops makes no
    // sense without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    settleReads();
    // The sheet stays open through both modes, so the change also has to reach widgets that are
    // already shown.
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        appearance.setOverride(mode);
        const QList<test::ShownStop> stops =
            test::walkShownStops(*sheet, *sheet->findChild<QWidget*>(u"closeButton"_s));
        // A walk that found hardly any stops would report no hidden one either, so a minimum is
        // asked for first.
        EXPECT_GE(stops.size(), 3);
        const QString hidden = test::hiddenStops(stops);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.toStdString();
    }
    // In reading order, and again once the clock has rebuilt the run's line.
    QWidget* close = sheet->findChild<QWidget*>(u"closeButton"_s);
    EXPECT_EQ(test::readingOrderFaults(*sheet, *close, nullptr), QString());
    clock.advanceSecs(60);
    sheet->onRefreshTick();
    settleReads();
    test::flushLayout();
    // Qt puts new widgets at the end of the tab chain, so a line that has been rebuilt could end
    // up behind the close button. The order is checked again for that reason.
    EXPECT_EQ(test::readingOrderFaults(*sheet, *close, nullptr), QString());
}

TEST_F(LogDetailTest, ARecordHandedOverWithOutputIsShownWithoutARead)
{
    ExecutionLog full = ExecutionLog::create(u"R"_s, u"J"_s, ExecutionLog::ExecutionTrigger::Manual, at(10, 11, 0));
    // 400 ms is less than one second, which gives the `<1s` expected below.
    full.finishedAt = full.startedAt.addMSecs(400);
    full.exitCode = 1;
    // Present but empty, unlike the absent output of a summary, so the record counts as already
    // loaded.
    full.stdout = QString();
    full.stderr = u"failed"_s;
    // Built directly, because sheetFor() would strip the outputs this test is about.
    LogDetailDialog sheet(full, u"x"_s, clock, manual.reader());
    sheet.show();
    EXPECT_TRUE(manual.logs.isEmpty());
    EXPECT_EQ(sheet.model().selectedTab(), LogStream::Stderr);
    EXPECT_EQ(sheet.model().updatedAt(), clock.now());
    EXPECT_EQ(labelText(&sheet, u"runDuration"_s), u"<1s"_s);
    sheet.onRefreshTick();
    EXPECT_TRUE(manual.logs.isEmpty()) << "a finished run is not re-read";
}

TEST_F(LogDetailTest, OneMegabyteOfOutputWithEscapesAndInvalidBytes)
{
    const CronJob job = saveJob();
    QString big;
    big.reserve(1 << 20);
    // The size counts UTF-16 units, so the loop ends with the first whole line that reaches
    // 1,048,576 of them.
    while (big.size() < (1 << 20)) {
        big += u"\x1b[1;32mok\x1b[0m line with \uFFFD replaced byte\n"_s;
    }
    const ExecutionLog run = saveRun(job, at(10, 11, 0), 3, 0, big);
    auto sheet = sheetFor(run, RunReader::from(history));
    sheet->show();
    settleReads();
    // The model keeps the text as stored, escapes included. Only the viewer's output() is made
    // readable, as checked below.
    EXPECT_EQ(sheet->model().currentOutput().size(), big.size());
    // A mebibyte is made readable off the main thread.
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->viewer()->preparing(); }, 60000));
    // An empty output would pass the check for escapes by itself, so it is ruled out first.
    EXPECT_FALSE(sheet->viewer()->output().isEmpty());
    EXPECT_FALSE(sheet->viewer()->output().contains(u"\x1b"_s));
}

TEST_F(LogDetailTest, AnOutputOfSeveralMebibytesShowsItsTailThenItsHead)
{
    const CronJob job = saveJob();
    QStringList lines;
    for (int i = 0; i < 70'000; ++i) {
        lines.append(u"\x1b[33m%1\x1b[0m ビルド \uFFFD"_s.arg(i));
    }
    // No break follows the last line, so the view has exactly 70,000 lines. A closing break would
    // add an empty one.
    const QString big = lines.join(u'\n');
    // Below this size the text need not go to a worker, and the wait further down would prove
    // nothing about that path.
    ASSERT_GE(big.size(), VelmoraLogViewer::offThreadThreshold);
    const ExecutionLog run = saveRun(job, at(10, 11, 0), 3, 0, big);
    auto sheet = sheetFor(run, RunReader::from(history));
    sheet->show();
    settleReads();
    VelmoraLogViewer* viewer = sheet->viewer();
    ASSERT_TRUE(test::waitUntil(
        [&] { return !viewer->preparing() && viewer->textView() && viewer->textView()->isVisible(); }, 60000));
    VelmoraLogTextView* view = viewer->textView();
    EXPECT_EQ(view->lineCount(), 70'000);
    // The view opens at its end, and counting from 0 makes 69999 the last line. Scrolling to 0
    // then shows that the head is there too.
    EXPECT_EQ(view->visibleRows().constLast(), u"69999 ビルド \uFFFD"_s);
    view->verticalScrollBar()->setValue(0);
    EXPECT_EQ(view->visibleRows().constFirst(), u"0 ビルド \uFFFD"_s);
    // The size is that of the stored text with its colour sequences, not of the shorter readable
    // one.
    EXPECT_EQ(viewer->findChild<QLabel*>(u"logSizeLabel"_s)->text(), LogPresentation::byteCount(big));
}

// Each case has two steps. The history first delivers the last lines as a preview, then the test
// hands over the whole record, and the rows on screen must not change. Most of the work is in
// where the preview starts: inside a character, a line ending or a colour sequence.
TEST_F(LogDetailTest, ALongOutputShowsItsLastLinesAtOnceThenExactlyTheStoredOutput)
{
    const CronJob job = saveJob();
    // 40,000 bytes more than the preview holds, so something is certainly left out and the cut
    // offset is positive.
    const qint64 past = LogDetailModel::previewBytes + 40'000;
    // For cases where the cut may fall anywhere: it holds at once, so no padding is added.
    auto any = [](const QByteArray&, qsizetype) { return true; };
    struct Case
    {
        const char* name;
        QByteArray out;
        QByteArray err;
        qint64 exit;
        // The stream the sheet has to open on, which is also the one compared.
        LogStream shown;
    };
    // In the first case, a byte whose top two bits are 10 continues a UTF-8 character. ビ is E3 83
    // 93: a cut on 83 gives 0x83 & 0xC0 = 0x80 and fits, a cut on E3 gives 0xC0 and takes one more
    // `x`.
    const Case cases[] = {
        {"a wide character cut where the last lines start",
         outputOf(
             past, [](int i) -> QByteArray { return u"ビルド %1 完了\n"_s.arg(i).toUtf8(); },
             [](const QByteArray& b, qsizetype at) { return (uchar(b[at]) & 0xC0) == 0x80; }),
         "", 0, LogStream::Stdout},
        {"CR LF, cut between CR and LF",
         outputOf(
             past, [](int i) -> QByteArray { return QByteArray("step ") + QByteArray::number(i) + " ok\r\n"; },
             [](const QByteArray& b, qsizetype at) { return b[at] == '\n' && b[at - 1] == '\r'; }),
         "", 0, LogStream::Stdout},
        // Over a mebibyte of UTF-16: made readable and laid out on a worker.
        {"colour sequences, cut inside one",
         outputOf(
             1'200'000,
             [](int i) -> QByteArray {
                 // A cut on `[` leaves the escape byte before the tail, so the tail starts with
                 // the bare rest of a sequence, such as `[32m`.
                 return "\x1b[32m" + QByteArray::number(i) + "\x1b[0m building \x1b[1mmodule\x1b[0m\n";
             },
             [](const QByteArray& b, qsizetype at) { return b[at] == '['; }),
         "", 0, LogStream::Stdout},
        {"bytes that are not UTF-8",
         outputOf(
             past, [](int i) -> QByteArray { return "data " + QByteArray::number(i) + " \xff\xfe \xe3\x81 end\n"; },
             any),
         "", 0, LogStream::Stdout},
        {"an empty stdout beside a long stderr", "",
         outputOf(
             past, [](int i) -> QByteArray { return "error " + QByteArray::number(i) + ": failed\n"; }, any),
         2, LogStream::Stderr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExecutionLog run = saveRun(job, at(10, 11, 0), 3, c.exit);
        storeOutputBytes(run, "stdout", c.out);
        storeOutputBytes(run, "stderr", c.err);
        // The expected text is read back from the database, since c.out cannot serve for bytes
        // that are not UTF-8: 0xFF never occurs in it, and E3 81 lacks its third byte. Such bytes
        // are replaced when decoded.
        const ExecutionLog stored = *database->fetchLog(run.id);
        const QString expected = c.shown == LogStream::Stdout ? *stored.stdout : *stored.stderr;
        const QString readable = LogPresentation::readable(expected);
        // manual.logs grows across the cases, so this is the index of the request this case will
        // add: 0 in the first case, 1 in the second.
        const qsizetype wholeReads = manual.logs.size();

        auto sheet = sheetFor(run, tailFirstReader());
        sheet->show();
        settleReads();
        LogDetailModel& model = sheet->model();
        VelmoraLogViewer* viewer = sheet->viewer();
        ASSERT_EQ(manual.logs.size(), wholeReads + 1) << "the whole record is asked for after the last lines";
        ASSERT_TRUE(model.showsPreview());
        EXPECT_EQ(viewer->stream(), c.shown);
        // Together with the smaller size below, this makes the preview a true ending of the
        // output. Half a character decoded at its start would break the match.
        EXPECT_TRUE(expected.endsWith(viewer->text()));
        EXPECT_LT(viewer->text().size(), expected.size());
        ASSERT_NE(viewer->textView(), nullptr);
        const QStringList firstScreen = viewer->textView()->visibleRows();
        ASSERT_FALSE(firstScreen.isEmpty());
        EXPECT_TRUE(readable.endsWith(firstScreen.constLast()));
        // The last lines' size is not passed off as the output's, and a part cannot be copied.
        EXPECT_FALSE(viewer->findChild<QLabel*>(u"logSizeLabel"_s)->isVisibleTo(viewer));
        EXPECT_FALSE(viewer->findChild<QAbstractButton*>(u"copyLogButton"_s)->isEnabled());

        M::answer(manual.logs[wholeReads], M::value(std::optional<ExecutionLog>(stored)));
        ASSERT_TRUE(test::waitUntil([&] { return !viewer->preparing(); }, 60000));
        EXPECT_FALSE(model.showsPreview());
        EXPECT_EQ(viewer->text(), expected);
        EXPECT_EQ(viewer->output(), readable);
        // Looked up again and not kept from the preview, so it does not matter whether the view
        // was replaced in between.
        VelmoraLogTextView* view = viewer->textView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->toPlainText(), readable);
        // Much more text now stands above these rows, so they are equal only if the view is at its
        // end again.
        EXPECT_EQ(view->visibleRows(), firstScreen) << "the same screen, now of the whole output";
        view->verticalScrollBar()->setValue(0);
        EXPECT_EQ(view->visibleRows().constFirst(), firstLine(readable));
        QLabel* size = viewer->findChild<QLabel*>(u"logSizeLabel"_s);
        EXPECT_TRUE(size->isVisibleTo(viewer));
        EXPECT_EQ(size->text(), LogPresentation::byteCount(expected));
        EXPECT_TRUE(viewer->findChild<QAbstractButton*>(u"copyLogButton"_s)->isEnabled());
        // Going back to the empty stdout must clear the text and not leave the stderr lines
        // standing.
        if (c.shown == LogStream::Stderr) {
            emit viewer->streamChanged(LogStream::Stdout);
            EXPECT_EQ(viewer->text(), QString());
        }
    }
}

TEST_F(LogDetailTest, ClosingWhileALongOutputIsStillReadLeavesNothingBehind)
{
    const CronJob job = saveJob();
    const ExecutionLog run = saveRun(job, at(10, 11, 0), 3, 0);
    storeOutputBytes(run, "stdout",
                     outputOf(
                         1'200'000,
                         [](int i) -> QByteArray { return "\x1b[33m" + QByteArray::number(i) + "\x1b[0m ビルド\n"; },
                         [](const QByteArray&, qsizetype) { return true; }));
    const QString expected = *database->fetchLog(run.id)->stdout;
    // The moments at which the sheet is closed: right after show(), with the preview there, while
    // the text is prepared, and once everything is shown.
    enum class Stage { ReadingLastLines, ReadingWhole, Preparing, Shown };
    for (Stage stage : {Stage::ReadingLastLines, Stage::ReadingWhole, Stage::Preparing, Stage::Shown}) {
        SCOPED_TRACE(int(stage));
        auto sheet = sheetFor(run, RunReader::from(history));
        sheet->show();
        // A stage the reads ran past on a fast machine closes a later one: every one must hold.
        const LogDetailModel& model = sheet->model();
        const VelmoraLogViewer& viewer = *sheet->viewer();
        // Both parts are needed: preparing() is also false before any output has arrived.
        auto shown = [&] { return model.loadedLog() && !viewer.preparing(); };
        // The preview ends when the whole record arrives, so a loaded record has to count as well.
        // Otherwise the wait could miss the moment and run into its 60 second limit.
        // ReadingLastLines has no branch because it waits for nothing.
        if (stage == Stage::ReadingWhole) {
            ASSERT_TRUE(test::waitUntil([&] { return model.showsPreview() || model.loadedLog(); }, 60000));
        } else if (stage == Stage::Preparing) {
            ASSERT_TRUE(test::waitUntil([&] { return viewer.preparing() || shown(); }, 60000));
        } else if (stage == Stage::Shown) {
            ASSERT_TRUE(test::waitUntil(shown, 60000));
        }
        sheet->reject();
        // `model`, `viewer` and `shown` refer into the sheet and must not be used from here on.
        sheet.reset();
        // What the sheet left running ends on its own and hands over to nothing.
        settleReads();
        // Workers finish first, then objects marked with deleteLater() are destroyed, which
        // outside an event loop happens only when that event type is named. The second wait covers
        // work that these steps may have queued.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone();
    }
    // The history serves the next sheet the whole output as before.
    auto sheet = sheetFor(run, RunReader::from(history));
    sheet->show();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->model().loadedLog() && !sheet->viewer()->preparing(); }, 60000));
    EXPECT_EQ(sheet->viewer()->text(), expected);
    // The output ends with a break, so the view has one line more than there are breaks, and the
    // last one is empty.
    EXPECT_EQ(sheet->viewer()->textView()->lineCount(), expected.count(u'\n') + 1);
}

} // namespace
} // namespace velmora
