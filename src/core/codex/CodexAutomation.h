#pragma once

#include "core/codex/CodexAutomationRun.h"

#include <QDateTime>
#include <QTimeZone>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

/**
 * One automation of the Codex command-line tool as read from its definition file and/or the Codex
 * database. A plain value: the store builds it, nothing changes it afterwards.
 */
struct CodexAutomation
{
    QString id;
    QString kind;
    QString name;
    QString prompt;
    /** Codex's status text as stored ("ACTIVE", "PAUSED", or anything else, unchanged). */
    QString status;
    QString rrule;
    std::optional<QString> model;
    std::optional<QString> reasoningEffort;
    std::optional<QString> executionEnvironment;
    QStringList cwds;
    std::optional<qint64> createdAtMS;
    std::optional<qint64> updatedAtMS;
    /** The definition file, or the database file for an automation known only to the database. */
    QString filePath;
    std::optional<QString> databasePath;
    /** Oldest first. */
    QList<CodexAutomationRun> runs;

    bool operator==(const CodexAutomation&) const = default;

    /** The status upper-cased, untrimmed, equals "ACTIVE". */
    bool isActive() const;
    QList<QDateTime> runDates() const;
    std::optional<QDateTime> lastRunDate() const;
    /**
     * Runs whose calendar day in `zone` lies in the `lastDays` days ending with the day of `from` (a run
     * later that same day counts). Zero or fewer days count nothing.
     */
    int runCount(int lastDays, const QDateTime& from, const QTimeZone& zone) const;
    /** The last path component of the first working folder, or "作業フォルダなし". */
    QString primaryCWDName() const;

    /** The first run of the schedule rule strictly later than `after`, read in `zone`; nothing without a rule. */
    std::optional<QDateTime> nextRun(const QDateTime& after, const QTimeZone& zone) const;
    /** Short Japanese text of the schedule rule. */
    QString scheduleDescription() const;
};

/** Shown where an automation has no working folder. */
inline constexpr char16_t kNoWorkingFolderText[] = u"作業フォルダなし";

} // namespace velmora
