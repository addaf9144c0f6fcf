#pragma once

#include "core/codex/CodexAutomation.h"
#include "core/model/CronJob.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace velmora {

/**
 * One item of the main window's list: a job, a Codex automation or a Claude Code routine, carried by
 * value. The row id names the item everywhere in the window ("job:", "automation:" or "claude-routine:"
 * followed by the item's own id). Nothing fills a routine list yet, but every operation handles the case.
 */
class JobListItem
{
public:
    enum class Kind { Job, Automation, ClaudeRoutine };

    /** What the list reads of a routine; the routine store's records are mapped onto it. */
    struct Routine
    {
        QString id;
        QString name;
        bool enabled = true;
        std::optional<QString> suspensionReason;
        QString scheduleDescription;
        QString prompt;
        std::optional<QString> model;
        /** The repository address as absolute text. */
        std::optional<QString> sourceRepositoryURL;
        std::optional<QDateTime> nextRunDate;
        std::optional<QDateTime> lastFiredDate;
        /** The creation time of the first run the routine store lists for it, when it can be read. */
        std::optional<QDateTime> firstListedRunCreated;

        /** Enabled and not suspended (an empty reason is no suspension). */
        bool isActive() const;
        bool operator==(const Routine&) const = default;
    };

    static constexpr QStringView jobPrefix = u"job:";
    static constexpr QStringView automationPrefix = u"automation:";
    static constexpr QStringView routinePrefix = u"claude-routine:";

    JobListItem(CronJob job); // NOLINT(google-explicit-constructor): an item is its record
    JobListItem(CodexAutomation automation); // NOLINT(google-explicit-constructor)
    JobListItem(Routine routine); // NOLINT(google-explicit-constructor)

    Kind kind() const { return static_cast<Kind>(m_payload.index()); }
    /** The row id. */
    const QString& id() const { return m_id; }
    QString name() const;
    /** A job's flag, an automation whose status reads "ACTIVE" in any case, an enabled unsuspended routine. */
    bool isActive() const;

    /** The payload of the matching kind, or null. */
    const CronJob* job() const { return std::get_if<CronJob>(&m_payload); }
    const CodexAutomation* automation() const { return std::get_if<CodexAutomation>(&m_payload); }
    const Routine* routine() const { return std::get_if<Routine>(&m_payload); }

    static QString jobRowID(const QString& jobId) { return jobPrefix + jobId; }
    static QString automationRowID(const QString& automationId) { return automationPrefix + automationId; }
    static QString routineRowID(const QString& routineId) { return routinePrefix + routineId; }

    bool operator==(const JobListItem&) const = default;

private:
    std::variant<CronJob, CodexAutomation, Routine> m_payload;
    // Made once with the item, off the main thread: the list asks every row's id at each renewal.
    QString m_id;
};

} // namespace velmora
