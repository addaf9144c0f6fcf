#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/**
 * The schedule field's phrase language: short English ("weekdays at 9am", "every 30 minutes", "hourly at
 * 15") and Japanese ("5分ごと", "平日 9:00", "毎週金曜日 正午") phrases to five-field cron text, and the way
 * back from a stored expression to a Japanese phrase for display. Pure functions of their text, safe on
 * any thread.
 *
 * The cron text a phrase yields is not checked here: "every 90 minutes" gives "*\/90 * * * *", and the cron
 * parser decides what that means. Callers validate the result like typed cron text.
 */
class NLSchedule
{
public:
    /** One of the editor's schedule chips: a phrase and the expression it stands for. */
    struct Preset
    {
        QString label;
        QString cron;

        const QString& id() const { return label; }
        bool operator==(const Preset&) const = default;
    };

    NLSchedule() = delete;

    /** The cron text for a phrase, or nothing when the text is not a phrase (raw cron text is not one). */
    static std::optional<QString> toCron(const QString& text);

    /** A Japanese phrase for the expression, or nothing when it has none (lists, ranges, names, day of month). */
    static std::optional<QString> fromCron(const QString& cron);

    /** Whether the text, trimmed, is itself a valid expression or alias ("0 9 * * MON", "@daily"). */
    static bool isLikelyCron(const QString& text);

    /** The chips, in the order shown; each label translates to its own cron text. */
    static const QList<Preset>& presets();
};

} // namespace velmora
