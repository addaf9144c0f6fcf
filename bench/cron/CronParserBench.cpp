// Next-run throughput on a fixed set of realistic schedules, in Europe/Berlin, in two modes: a fresh parse with
// its first next run, and successive next runs of schedules parsed once. bench/cron/run.sh runs this and the same
// measurement through the npm cron-parser package.
#include "core/schedule/CronParser.h"

#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using velmora::CronParser;

namespace {

constexpr int stepsBeforeRestart = 100;

QStringList loadExpressions()
{
    QFile file(QStringLiteral(VELMORA_CRON_EXPRESSIONS));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", VELMORA_CRON_EXPRESSIONS);
        std::exit(1);
    }
    QStringList expressions;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty() && !text.startsWith(u'#')) {
            expressions.append(text);
        }
    }
    return expressions;
}

const QStringList& expressions()
{
    static const QStringList list = loadExpressions();
    return list;
}

const QTimeZone& zone()
{
    static const QTimeZone berlin("Europe/Berlin");
    return berlin;
}

QDateTime base()
{
    // Close enough to the next 29 February that the leap-day schedule has a next run inside the search window.
    return QDateTime(QDate(2027, 6, 10), QTime(12, 0, 0), zone());
}

void freshParseAndFirstNext(benchmark::State& state)
{
    const QStringList& texts = expressions();
    const QDateTime after = base();
    qsizetype index = 0;
    for (auto _ : state) {
        CronParser::clearMemo(); // every parse really parses
        const auto parsed = CronParser::parse(texts[index]);
        auto next = parsed->nextDate(after, zone());
        benchmark::DoNotOptimize(next);
        if (++index == texts.size()) {
            index = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void successiveNext(benchmark::State& state)
{
    const QTimeZone& berlin = zone();
    std::vector<CronParser::Parsed> parsed;
    for (const QString& text : expressions()) {
        parsed.push_back(*CronParser::parse(text));
    }
    const QDateTime start = base();
    std::vector<QDateTime> cursors(parsed.size(), start);
    std::vector<int> steps(parsed.size(), 0);
    std::size_t index = 0;
    for (auto _ : state) {
        const auto next = parsed[index].nextDate(cursors[index], berlin);
        if (next && ++steps[index] < stepsBeforeRestart) {
            cursors[index] = *next;
        } else {
            cursors[index] = start;
            steps[index] = 0;
        }
        if (++index == parsed.size()) {
            index = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(freshParseAndFirstNext)->Name("CronParser/freshParseAndFirstNext");
BENCHMARK(successiveNext)->Name("CronParser/successiveNext");

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf("%lld expressions, time zone %s\n", static_cast<long long>(expressions().size()),
                zone().id().constData());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
