// What the job editor does for one keystroke in its schedule field: translate the phrase (or accept raw cron
// text), validate, describe and search the next ten runs. The goal is well under a millisecond per keystroke
// so typing never waits. The translator alone is timed against the cron parser on the same outputs.
#include "core/schedule/CronParser.h"
#include "core/schedule/NLSchedule.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <benchmark/benchmark.h>


using velmora::CronParser;
using velmora::NLSchedule;

namespace {

// The phrase examples the editor documents, English and Japanese, plus raw cron text and a miss.
const QStringList& phrases()
{
    static const QStringList list{
        QStringLiteral("  Every   Weekday at 9AM"), QStringLiteral("every 5 minutes"), QStringLiteral("every 2 hrs"),
        QStringLiteral("hourly at 15"),             QStringLiteral("9:30 p.m."),       QStringLiteral("daily at 7:15"),
        QStringLiteral("on monday at 9am"),         QStringLiteral("noon on fridays"), QStringLiteral("thurs 9am"),
        QStringLiteral("every monday 7:30am"),      QStringLiteral("weekends at midnight"),
        QStringLiteral("毎日\u30008:00"),           QStringLiteral("5分ごと"),         QStringLiteral("2時間ごと"),
        QStringLiteral("平日 午前0時"),             QStringLiteral("毎週金曜日 18:00"), QStringLiteral("月曜日 10:00"),
        QStringLiteral("0 9 * * MON"),              QStringLiteral("@daily"),          QStringLiteral("hello"),
    };
    return list;
}

QStringList translatedPhrases()
{
    QStringList crons;
    for (const QString& phrase : phrases()) {
        if (const auto cron = NLSchedule::toCron(phrase)) {
            crons.append(*cron);
        }
    }
    return crons;
}

/** The handler chain of one keystroke; returns the number of runs found so nothing is optimised away. */
qsizetype keystroke(const QString& text, const QDateTime& now, const QTimeZone& zone)
{
    QString cron;
    if (const auto translated = NLSchedule::toCron(text)) {
        cron = *translated;
    } else if (NLSchedule::isLikelyCron(text)) {
        cron = text.trimmed();
    }
    if (CronParser::validate(cron)) {
        return 0;
    }
    benchmark::DoNotOptimize(CronParser::describe(cron));
    const auto parsed = CronParser::parse(cron);
    qsizetype found = 0;
    QDateTime cursor = now;
    for (int i = 0; i < 10 && parsed; ++i) {
        const auto next = parsed->nextDate(cursor, zone);
        if (!next) {
            break;
        }
        cursor = *next;
        ++found;
    }
    return found;
}

void keystrokeCold(benchmark::State& state)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 2), QTime(20, 30), zone);
    qsizetype index = 0;
    for (auto _ : state) {
        CronParser::clearMemo(); // a new text on every key: nothing is remembered from the last one
        benchmark::DoNotOptimize(keystroke(phrases()[index], now, zone));
        index = (index + 1) % phrases().size();
    }
}
BENCHMARK(keystrokeCold)->Unit(benchmark::kMicrosecond);

void keystrokeWarm(benchmark::State& state)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 2), QTime(20, 30), zone);
    qsizetype index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(keystroke(phrases()[index], now, zone));
        index = (index + 1) % phrases().size();
    }
}
BENCHMARK(keystrokeWarm)->Unit(benchmark::kMicrosecond);

void translateOnly(benchmark::State& state)
{
    qsizetype index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NLSchedule::toCron(phrases()[index]));
        index = (index + 1) % phrases().size();
    }
}
BENCHMARK(translateOnly)->Unit(benchmark::kMicrosecond);

void parseTranslatedOutputs(benchmark::State& state)
{
    const QStringList crons = translatedPhrases();
    qsizetype index = 0;
    for (auto _ : state) {
        CronParser::clearMemo();
        benchmark::DoNotOptimize(CronParser::parse(crons[index]));
        index = (index + 1) % crons.size();
    }
}
BENCHMARK(parseTranslatedOutputs)->Unit(benchmark::kMicrosecond);

void fromCronOnly(benchmark::State& state)
{
    const QStringList crons = translatedPhrases();
    qsizetype index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NLSchedule::fromCron(crons[index]));
        index = (index + 1) % crons.size();
    }
}
BENCHMARK(fromCronOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
