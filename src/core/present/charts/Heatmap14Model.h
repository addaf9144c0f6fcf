#pragma once

#include "core/model/ExecutionLog.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velmora {

/** Buckets, cell tones and English tooltips of a job's fourteen-day run heatmap. */
class Heatmap14Model
{
public:
    struct DayBucket
    {
        int id = 0;
        QDate day;
        int total = 0;
        int completed = 0;
        int failed = 0;
        int running = 0;

        bool operator==(const DayBucket&) const = default;
    };

    /** The cell colour's meaning; the view maps it to a theme colour. */
    enum class Tone { EmptyInactive, Empty, Success, Danger, Warn, Running, Muted };

    /** Fourteen buckets, oldest first, the last being the day of `now`; runs outside those days are skipped. */
    static QList<DayBucket> dayBuckets(const QList<ExecutionLog>& logs, const QDateTime& now, const QTimeZone& zone);

    static Tone tone(const DayBucket& bucket, bool jobActive);

    /** "3/14 · no runs", "3/14 · 1 run", "3/14 · 5 runs, 2 failed, 1 running". */
    static QString tooltip(const DayBucket& bucket);
};

/** The count and " runs"; " run" for exactly one. */
QString englishRunCount(int count);

} // namespace velmora
