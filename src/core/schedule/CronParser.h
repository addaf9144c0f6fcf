#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <bit>
#include <optional>

namespace velmora {

/**
 * Five-field cron schedules (minute hour day month weekday, plus the @-aliases): the editor's validation
 * messages, the next matching minute on the wall clock of a given time zone and a short Japanese description.
 *
 * Parse and description results are memoised process-wide, because views, the scheduler and the job store
 * ask for the same few texts on every redraw and tick. Everything here is safe to call from any thread.
 */
class CronParser
{
public:
    /** A set of small non-negative integers (0 to 63), kept as a bit mask. */
    class ValueSet
    {
    public:
        constexpr ValueSet() = default;
        ValueSet(std::initializer_list<int> values);
        /** Every value from low to high inclusive. */
        static ValueSet range(int low, int high);

        static constexpr ValueSet fromBits(quint64 bits)
        {
            ValueSet set;
            set.m_bits = bits;
            return set;
        }

        bool contains(int value) const { return value >= 0 && value < 64 && ((m_bits >> value) & 1U) != 0; }
        void insert(int value)
        {
            Q_ASSERT(value >= 0 && value < 64);
            m_bits |= quint64(1) << value;
        }
        void remove(int value)
        {
            if (value >= 0 && value < 64) {
                m_bits &= ~(quint64(1) << value);
            }
        }
        int count() const { return std::popcount(m_bits); }
        bool isEmpty() const { return m_bits == 0; }
        /** The smallest value; only meaningful when the set is not empty. */
        int first() const { return std::countr_zero(m_bits); }
        /** The values in ascending order. */
        QList<int> values() const;
        quint64 bits() const { return m_bits; }

        bool operator==(const ValueSet&) const = default;

    private:
        quint64 m_bits = 0;
    };

    /** One parsed schedule: the expanded fields and whether day and weekday were written as anything but "*". */
    struct Parsed
    {
        /** The trimmed text; for an alias its five-field expansion. */
        QString raw;
        ValueSet minutes;  // 0-59
        ValueSet hours;    // 0-23
        ValueSet days;     // 1-31
        ValueSet months;   // 1-12
        ValueSet weekdays; // 0 (Sunday) - 6; 7 is folded to 0
        bool dayRestricted = false;
        bool weekdayRestricted = false;

        /**
         * The first whole minute on `zone`'s wall clock that matches and lies in a later minute than @p after,
         * carrying the zone's offset at that instant (its date and time are the zone's wall clock); nothing when
         * there is none within 367 calendar days, or for an invalid zone.
         * Wall-clock times skipped by a daylight-saving change are left out; a repeated wall-clock time counts
         * once, at its first occurrence.
         */
        std::optional<QDateTime> nextDate(const QDateTime& after, const QTimeZone& zone) const;

        /** Whether the instant's minute, hour, day, month and weekday on `zone`'s wall clock match. */
        bool matches(const QDateTime& instant, const QTimeZone& zone) const;

        /** The short Japanese description, e.g. "09:00に実行 月・火・水・木・金曜日". */
        QString describe() const;

        /** Day and weekday combine with OR only when both fields are restricted, otherwise with AND. */
        bool dayQualifies(int dayOfMonth, int weekday) const;

        bool operator==(const Parsed&) const = default;
    };

    CronParser() = delete;

    /** The parsed schedule, or nothing for a text that is not a valid expression. Memoised. */
    static std::optional<Parsed> parse(const QString& text);

    /** Nothing when the text is an acceptable schedule, otherwise one Japanese sentence naming the problem. */
    static std::optional<QString> validate(const QString& text);

    /** parse() followed by nextDate(); nothing for an invalid text or when no minute matches. */
    static std::optional<QDateTime> nextExecution(const QString& text, const QDateTime& after, const QTimeZone& zone);

    /** The Japanese description of the text, or invalidDescriptionText() when it does not parse. Memoised. */
    static QString describe(const QString& text);

    static QString emptyScheduleMessage();
    /** The message for a text with @p fieldCount fields instead of five. */
    static QString fieldCountMessage(qsizetype fieldCount);
    static QString invalidExpressionMessage();
    static QString invalidDescriptionText();

    /** Sizes of the two memo maps; for tests. */
    struct MemoSizes
    {
        qsizetype parseResults = 0;
        qsizetype descriptions = 0;
    };
    static MemoSizes memoSizes();
    /** Empties both memo maps; for tests and benchmarks that must measure uncached work. */
    static void clearMemo();

private:
    static std::optional<Parsed> parseUncached(const QString& text);
};

} // namespace velmora
