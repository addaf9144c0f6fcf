#pragma once

#include "core/codex/CodexAutomation.h"
#include "core/present/theme/ThemePalette.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velmora {

/** What the automation inspector derives from one automation; every value is computed afresh. */
class AutomationInspectorFigures
{
public:
    /** One line of the settings card. */
    struct Row
    {
        QString label;
        QString value;
        bool mono = false;
        bool operator==(const Row&) const = default;
    };

    /** How many runs the inspector lists. */
    static constexpr qsizetype listedRuns = 10;
    /** The largest definition file shown; anything larger shows as unreadable. */
    static constexpr qint64 maxDefinitionBytes = 1024 * 1024;

    /** The next run of an active automation after `now`; nothing otherwise. */
    static std::optional<QDateTime> nextRun(const CodexAutomation& automation, const QDateTime& now,
                                            const QTimeZone& zone);
    /** The last ten runs of the stored order, newest (last stored) first; never sorted. */
    static QList<CodexAutomationRun> recentRuns(const CodexAutomation& automation);
    static ThemeColor outcomeColor(CodexAutomationRunOutcome outcome);
    /** The run's detail, or the last component of its path when it has none. */
    static QString runDetailText(const CodexAutomationRun& run);
    /** Milliseconds since 1970 as a date, fractions kept. */
    static std::optional<QDateTime> dateFromMS(std::optional<qint64> milliseconds);

    /** The definition rows and then the working folders, in display order. */
    static QList<Row> settingsRows(const CodexAutomation& automation, const QDateTime& now, const QTimeZone& zone);

    /** Help of the open-definition actions, in this desktop's words. */
    static QString openDefinitionHelp(const CodexAutomation& automation);

    /**
     * The definition's text for display: only a regular ".toml" file of at most `maxDefinitionBytes` in
     * strict UTF-8; anything else (the Codex database, a folder, a pipe, a missing file) gives "".
     */
    static QString readDefinitionText(const QString& path);
};

} // namespace velmora
