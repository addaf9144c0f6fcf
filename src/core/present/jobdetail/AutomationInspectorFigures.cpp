/*
 * Turns one Codex automation into the values its inspector shows: recent runs, colours, settings
 * rows and the text of its definition file. settingsRows asks nextRun and dateFromMS for its dates
 * and writes a dash where either has none. The functions keep no state, and the caller passes in
 * the current time and the zone. Of the code here only readDefinitionText reads a file, and it
 * answers every refusal with an empty string.
 */
#include "core/present/jobdetail/AutomationInspectorFigures.h"

#include "core/files/Utf8File.h"
#include "core/text/PlatformWording.h"
#include "core/text/VelmoraFormat.h"

#include <QFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace velmora {

std::optional<QDateTime> AutomationInspectorFigures::nextRun(const CodexAutomation& automation, const QDateTime& now,
                                                             const QTimeZone& zone)
{
    if (!automation.isActive()) {
        return std::nullopt;
    }
    return automation.nextRun(now, zone);
}

QList<CodexAutomationRun> AutomationInspectorFigures::recentRuns(const CodexAutomation& automation)
{
    QList<CodexAutomationRun> runs;
    // With 14 stored runs `first` is 4, so the loop walks the indices 13 down to 4; with 3 runs
    // the clamp to 0 keeps it inside the list. An empty list starts the loop at -1, which ends it
    // at once.
    const qsizetype first = std::max<qsizetype>(0, automation.runs.size() - listedRuns);
    for (qsizetype i = automation.runs.size() - 1; i >= first; --i) {
        runs.append(automation.runs.at(i));
    }
    return runs;
}

ThemeColor AutomationInspectorFigures::outcomeColor(CodexAutomationRunOutcome outcome)
{
    switch (outcome) {
    case CodexAutomationRunOutcome::Success:
        return ThemeColor::Success;
    case CodexAutomationRunOutcome::PendingReview:
        return ThemeColor::Info;
    case CodexAutomationRunOutcome::Failure:
        return ThemeColor::Danger;
    case CodexAutomationRunOutcome::Unknown:
        return ThemeColor::Warn;
    }
    // Gives a colour to a value that no case above handles.
    return ThemeColor::Warn;
}

QString AutomationInspectorFigures::runDetailText(const CodexAutomationRun& run)
{
    // A detail that is set but empty is returned as it is; only an absent one falls through to the
    // path.
    if (run.detail) {
        return *run.detail;
    }
    QString path = run.path;
    // A trailing slash would make the last section empty: "/work/run/" is cut to "/work/run" and
    // gives "run". Stopping at one character keeps a bare "/" from shrinking to nothing.
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    return path == u"/"_s ? path : path.section(u'/', -1);
}

std::optional<QDateTime> AutomationInspectorFigures::dateFromMS(std::optional<qint64> milliseconds)
{
    if (!milliseconds) {
        return std::nullopt;
    }
    // Built in UTC so the machine's zone plays no part; settingsRows hands the display zone to the
    // formatter instead.
    return QDateTime::fromMSecsSinceEpoch(*milliseconds, QTimeZone::utc());
}

QList<AutomationInspectorFigures::Row> AutomationInspectorFigures::settingsRows(const CodexAutomation& automation,
                                                                               const QDateTime& now,
                                                                               const QTimeZone& zone)
{
    const QString none = u"-"_s;
    const std::optional<QDateTime> next = nextRun(automation, now, zone);
    const std::optional<QDateTime> updated = dateFromMS(automation.updatedAtMS);
    // The optional fields fall back to the dash only when unset, so a model set to an empty string
    // shows blank. The rule is a plain string, so there emptiness is what counts as absent.
    QList<Row> rows{
        {u"ID"_s, automation.id, true},
        {u"種類"_s, automation.kind, false},
        {u"モデル"_s, automation.model.value_or(none), false},
        {u"推論レベル"_s, automation.reasoningEffort.value_or(none), false},
        {u"実行環境"_s, automation.executionEnvironment.value_or(none), false},
        {u"RRULE"_s, automation.rrule.isEmpty() ? none : automation.rrule, true},
        {u"次回実行"_s, next ? VelmoraFormat::isoMinute(*next, zone) : none, true},
        {u"更新日時"_s, updated ? VelmoraFormat::isoMinute(*updated, zone) : none, true},
    };
    if (automation.cwds.isEmpty()) {
        rows.append({u"作業フォルダ"_s, none, false});
    }
    // Only the first folder carries the label; the others leave it empty and read as a
    // continuation of the same entry.
    for (qsizetype i = 0; i < automation.cwds.size(); ++i) {
        rows.append({i == 0 ? u"作業フォルダ"_s : QString(), automation.cwds.at(i), true});
    }
    return rows;
}

QString AutomationInspectorFigures::openDefinitionHelp(const CodexAutomation& automation)
{
    return PlatformWording::apply(automation.filePath.endsWith(u".toml"_s) ? u"automation.tomlをエディタで開く"_s
                                                                             : u"codex-dev.dbをFinderに表示"_s);
}

QString AutomationInspectorFigures::readDefinitionText(const QString& path)
{
    if (!path.endsWith(u".toml"_s)) {
        return {};
    }
    // Asked of the file itself, not its name: reading a pipe would wait for a writer that never comes.
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    // The order matters: `info` is filled in only once stat has returned 0. stat follows symbolic
    // links, so a link to a regular file passes. A file of exactly 1048576 bytes is still read,
    // one byte more is not.
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxDefinitionBytes) {
        return {};
    }
    QString error;
    const std::optional<QString> text = readUtf8File(path, &error);
    // A failed read gives the same empty string as a refused path or an empty file, so the caller
    // cannot tell them apart.
    return text.value_or(QString());
}

} // namespace velmora
