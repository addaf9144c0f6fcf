#pragma once

#include "core/codex/CodexAutomationRun.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velmora {

/** Buckets, cell tones and tooltips of a Codex automation's fourteen-day run heatmap. */
class RunDateHeatmap14Model
{
public:
    struct DayBucket
    {
        int id = 0;
        QDate day;
        int count = 0;
        /** The day's outcomes in the order of the runs; empty for a day counted from dates alone. */
        QList<CodexAutomationRunOutcome> outcomes;

        std::optional<CodexAutomationRunOutcome> worstOutcome() const { return velmora::worstOutcome(outcomes); }

        bool operator==(const DayBucket&) const = default;
    };

    /** The cell colour's meaning; `Active` is the caller's colour for good days. */
    enum class Tone { Empty, Active, PendingReview, Failure, Unknown };

    /** Fourteen buckets, oldest first; `runs` when there are any, else `dates`, each on its calendar day. */
    static QList<DayBucket> dayBuckets(const QList<QDateTime>& dates, const QList<CodexAutomationRun>& runs,
                                       const QDateTime& now, const QTimeZone& zone);

    static Tone tone(const DayBucket& bucket);

    /** "3/14 · no runs", "3/14 · 3 runs", "3/14 · 2 runs · 失敗". */
    static QString tooltip(const DayBucket& bucket);
};

} // namespace velmora
