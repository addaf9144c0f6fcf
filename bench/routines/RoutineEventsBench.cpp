// Reading a large event page into records and judging the run, against parsing the same bytes alone.
#include "core/routines/ClaudeRoutineEventPage.h"
#include "core/routines/ClaudeRoutineRunAssessment.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

/** 10,000 events, about 5 MiB: tool calls, tool results (some failing) and a final result. */
QByteArray eventsPage()
{
    QByteArray body = "{\"data\":[";
    const QByteArray text(360, 'x');
    for (int i = 0; i < 10000; ++i) {
        if (i) {
            body += ',';
        }
        // Tested before the odd and even cases, since 9999 is odd and would otherwise become a
        // tool_result.
        const bool last = i == 9999;
        const QByteArray type = last ? "result" : (i % 2 ? "tool_result" : "assistant");
        // Sequence numbers fall from 10000 at event 0 to 1 at the last. The error flag is set at
        // 1, 98, 195 and so on, so it falls on assistant events as well as tool results; 9999 % 97
        // is 8, so the final result is not an error.
        body += "{\"source\":\"worker\",\"event_id\":\"evt_" + QByteArray::number(i) + "\",\"event_type\":\"" + type
                + "\",\"created_at\":\"2026-03-01T09:15:00.123Z\",\"sequence_num\":" + QByteArray::number(10000 - i)
                + ",\"payload\":{\"type\":\"" + type + "\",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":"
                  "\"text\",\"text\":\""
                + text + "\"},{\"type\":\"tool_use\",\"id\":\"tu_" + QByteArray::number(i)
                + "\",\"input\":{\"command\":\"ls -la\",\"timeout\":120}}]},\"is_error\":"
                + (i % 97 == 1 ? "true" : "false") + (last ? ",\"result\":\"All done\",\"subtype\":\"success\"" : "")
                + "}}";
    }
    return body + "],\"next_cursor\":null}";
}

const QByteArray& page()
{
    // Built on the first call and then kept, so both benchmarks work on identical bytes.
    static const QByteArray bytes = eventsPage();
    return bytes;
}

void parseOnly(benchmark::State& state)
{
    for (auto _ : state) {
        // Keeps the compiler from dropping a parse whose result nobody reads.
        benchmark::DoNotOptimize(QJsonDocument::fromJson(page()));
    }
    // Both benchmarks report throughput over the same page size, so their rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page().size());
}

void readAndJudge(benchmark::State& state)
{
    for (auto _ : state) {
        auto decoded = ClaudeRoutineEventPage::decode(page());
        // std::get throws if decoding gave anything but a page, so the generated text must stay
        // valid for the decoder. The reference points into decoded, which has to outlive the
        // assessment.
        auto& events = std::get<ClaudeRoutineEventPage>(decoded).data;
        benchmark::DoNotOptimize(ClaudeRoutineRunAssessment::assess(QStringLiteral("completed"), events, std::nullopt));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page().size());
}

} // namespace

BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(readAndJudge)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
