// AIUsageParser against QJsonDocument alone on the same 1 MiB outputs.
#include "core/usage/AIUsageParser.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

// Measures how fast usage figures are pulled out of two kinds of AI output, with a plain JSON
// parse as the yardstick. One generator builds a stream with a JSON object per line, the other a
// single large object. Each benchmark builds its input before the timed loop, and parserOn holds
// the loop that both parser cases share. All four report throughput against the UTF-8 byte count,
// so their rates compare directly.
constexpr qsizetype OneMiB = 1024 * 1024;

/** Event stream of a long Codex run: messages, reasoning, commands with output, a usage event per turn. */
QByteArray codexJsonLines()
{
    QByteArray out;
    out += R"({"type":"thread.started","thread_id":"0199a213-81c0-7800-8aa1-bbab2a035a53"})"
           "\n";
    int item = 0;
    // The size is tested before each item, but the turn's usage line is added even when the limit
    // cuts the turn short. The text therefore ends with a usage event and runs slightly past 1
    // MiB.
    while (out.size() < OneMiB) {
        out += "{\"type\":\"turn.started\"}\n";
        for (int i = 0; i < 40 && out.size() < OneMiB; ++i, ++item) {
            const QByteArray id = QByteArray::number(item);
            // In the raw literals \n and \" stay two characters, so they are JSON escapes and the
            // event keeps to one line; the ordinary "\n" literal adds the real line break.
            out += R"({"type":"item.started","item":{"id":"item_)" + id
                   + R"(","type":"command_execution","command":"bash -lc 'rg -n \"parseUsage\" src'","status":"in_progress"}})"
                     "\n";
            out += R"({"type":"item.completed","item":{"id":"item_)" + id
                   + R"(","type":"command_execution","command":"bash -lc 'rg -n \"parseUsage\" src'","aggregated_output":"src/core/Usage.cpp:42:    auto usage = parseUsage(text);\nsrc/core/Usage.cpp:97:    // 使用量を読む\n","exit_code":0,"status":"completed"}})"
                     "\n";
            out += R"({"type":"item.completed","item":{"id":"item_)" + id
                   + R"(","type":"agent_message","text":"I looked at the parser and the \"usage\" block; next I will run the tests again."}})"
                     "\n";
        }
        out += R"({"type":"turn.completed","usage":{"input_tokens":24763,"cached_input_tokens":24448,"output_tokens":122}})"
               "\n";
    }
    return out;
}

/** One Claude result object whose answer is a long Markdown report (quotes, newlines, Japanese). */
QByteArray claudeResultJson()
{
    QByteArray answer;
    int section = 0;
    // The 600 spare bytes cover the overshoot of the last section and the fields around the
    // answer, so the whole object ends just below 1 MiB.
    while (answer.size() < OneMiB - 600) {
        answer += "## Section " + QByteArray::number(section++)
                  + R"(\n\nThe function `parse(from:)` reads \"usage\" first.\n```cpp\nauto x = map[\"key\"];\n```\n- 日本語の説明: 入力トークンを数える。\n\n)";
    }
    // The real usage object follows the answer, which has by then repeated the escaped word
    // "usage" in every section.
    return R"({"type":"result","subtype":"success","is_error":false,"duration_ms":81234,"num_turns":12,"result":")"
           + answer
           + R"(","session_id":"4f1c2a9e-7d3b-4c55-9a10-2b8e6f0d1c77","total_cost_usd":0.4821,"usage":{"input_tokens":31,"cache_creation_input_tokens":18231,"cache_read_input_tokens":412345,"output_tokens":9123}})";
}

void parserOn(benchmark::State& state, const QByteArray& bytes)
{
    // The runner hands the parser decoded text, so decoding is not part of the measurement.
    const QString text = QString::fromUtf8(bytes);
    for (auto _ : state) {
        auto usage = velmora::AIUsageParser::parse(text, std::nullopt);
        // Without this check a parser that finds nothing would post a very good time.
        if (!usage) {
            state.SkipWithError("no usage found");
            return;
        }
        benchmark::DoNotOptimize(usage);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Codex_AIUsageParser(benchmark::State& state)
{
    parserOn(state, codexJsonLines());
}

void BM_Codex_QJsonDocumentPerLine(benchmark::State& state)
{
    const QByteArray bytes = codexJsonLines();
    for (auto _ : state) {
        qsizetype objects = 0;
        qsizetype start = 0;
        while (start < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', start);
            // Taken only when the last line has no line break; start then moves past the end and
            // the loop stops.
            if (end < 0) {
                end = bytes.size();
            }
            // sliced copies the line, so that copy is part of the measured time.
            const QJsonDocument document = QJsonDocument::fromJson(bytes.sliced(start, end - start));
            objects += document.isObject() ? 1 : 0;
            start = end + 1;
        }
        benchmark::DoNotOptimize(objects);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Claude_AIUsageParser(benchmark::State& state)
{
    parserOn(state, claudeResultJson());
}

void BM_Claude_QJsonDocument(benchmark::State& state)
{
    const QByteArray bytes = claudeResultJson();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document.object().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(BM_Codex_AIUsageParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Codex_QJsonDocumentPerLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Claude_AIUsageParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Claude_QJsonDocument)->Unit(benchmark::kMillisecond);
