// Next-run throughput on a fixed set of realistic schedules, in the zone named by TZ (Europe/Berlin when unset),
// in two modes: a fresh parse with its first next run, and successive next runs of schedules parsed once; over
// the whole list and per expression. bench/cron/run.sh runs this and the same measurement through the npm
// cron-parser package and prints the ratios.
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
    static const QTimeZone named = [] {
        const QByteArray id = qgetenv("TZ");
        return QTimeZone(id.isEmpty() ? QByteArray("Europe/Berlin") : id);
    }();
    return named;
}

QDateTime base()
{
    // Close enough to the next 29 February that the leap-day schedule has a next run inside the search window.
    // The same instant in every zone, as on the reference side.
    return QDateTime(QDate(2027, 6, 10), QTime(10, 0, 0), QTimeZone::utc()).toTimeZone(zone());
}

void freshParseAndFirstNext(benchmark::State& state, QStringList texts)
{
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

void successiveNext(benchmark::State& state, QStringList texts)
{
    const QTimeZone& berlin = zone();
    std::vector<CronParser::Parsed> parsed;
    for (const QString& text : texts) {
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

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("CronParser/freshParseAndFirstNext", freshParseAndFirstNext, expressions());
    benchmark::RegisterBenchmark("CronParser/successiveNext", successiveNext, expressions());
    for (qsizetype i = 0; i < expressions().size(); ++i) {
        const QStringList one{expressions()[i]};
        const QByteArray fresh = "CronParser/fresh/" + QByteArray::number(i);
        const QByteArray successive = "CronParser/successive/" + QByteArray::number(i);
        benchmark::RegisterBenchmark(fresh.constData(), freshParseAndFirstNext, one);
        benchmark::RegisterBenchmark(successive.constData(), successiveNext, one);
    }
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
