// Feeds a run's captured bytes (both streams, cut at the capture limit or not) to the decoder and to the
// building of its run record: decoding loses nothing but the character a cut split, and the stored texts
// stay within their length and keep the notes a cut or a time-out adds.
#include "core/text/Graphemes.h"
#include "services/jobs/RunRecordBuilder.h"

#include <QTimeZone>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

/** The decoding of a cut stream is the full decoding less, at most, the replacement of a split last character. */
void checkDecoding(const QByteArray& bytes)
{
    const QString whole = RunRecordBuilder::decode(bytes, false);
    const QString cut = RunRecordBuilder::decode(bytes, true);
    if (whole != QString::fromUtf8(bytes) || !whole.startsWith(cut) || whole.size() - cut.size() > 3) {
        std::abort();
    }
    for (qsizetype i = cut.size(); i < whole.size(); ++i) {
        if (whole.at(i) != QChar::ReplacementCharacter) {
            std::abort();
        }
    }
}

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    JobProcessResult result;
    result.exitCode = input.ConsumeIntegral<int>();
    result.timedOut = input.ConsumeBool();
    result.stdoutCut = input.ConsumeBool();
    result.stderrCut = input.ConsumeBool();
    RunContext context;
    context.runId = QStringLiteral("run");
    context.jobId = QStringLiteral("job");
    context.jobType = input.PickValueInArray(
        {CronJob::JobType::Command, CronJob::JobType::ClaudePrompt, CronJob::JobType::CodexPrompt});
    context.runtime =
        input.PickValueInArray({AIRuntimeKind::Bash, AIRuntimeKind::Claude, AIRuntimeKind::Codex, AIRuntimeKind::Hermes});
    context.startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    const qsizetype maxGraphemes = input.ConsumeIntegralInRange<qsizetype>(0, 600);
    result.stdoutBytes = bytesOf(input.ConsumeRandomLengthString(4096));
    result.stderrBytes = bytesOf(input.ConsumeRemainingBytesAsString());

    checkDecoding(result.stdoutBytes);
    checkDecoding(result.stderrBytes);

    const ExecutionLog log = RunRecordBuilder::build(context, result, context.startedAt.addSecs(5), maxGraphemes);
    if (!log.stdout || countGraphemes(*log.stdout) > maxGraphemes) {
        std::abort();
    }
    const QString err = leftGraphemes(RunRecordBuilder::decode(result.stderrBytes, result.stderrCut), maxGraphemes);
    const QString stored = log.stderr.value_or(QStringLiteral(""));
    if (!stored.startsWith(err) || (result.timedOut && !stored.contains(RunRecordBuilder::timeLimitNote()))
        || (result.outputWasTruncated() && !stored.endsWith(RunRecordBuilder::captureNote()))) {
        std::abort();
    }
    return 0;
}
