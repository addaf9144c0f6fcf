#pragma once

#include "core/codex/CodexAutomationRun.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace velmora {

/**
 * Reads the "run-yyyy-MM-dd" folders beside a Codex definition file: the day from the name, the
 * outcome from small result files inside. Never fails: what cannot be listed or read says nothing.
 */
class CodexRunFolder
{
public:
    /**
     * The runs in an automation folder, oldest day first; runs of one day keep the name order. A run's date is
     * the start of its folder's day in `zone`: dates that carry their zone sort without a C-library time call.
     */
    static QList<CodexAutomationRun> loadRuns(const QString& automationFolder, const QTimeZone& zone);

    /** Outcome and detail of one run folder. */
    static std::pair<CodexAutomationRunOutcome, QString> inspectRunDirectory(const QString& runFolder);

    /** The outcome a result text states, if any. */
    static std::optional<CodexAutomationRunOutcome> parseRunOutcome(const QString& text);

    /** The integers that follow exit-code markers ("exit_code:", "exitcode=", "exit:", …). */
    static QList<qint64> exitCodes(const QString& text);

    /** The detail of a folder with a file but no result file that decided. */
    static QString artifactFoundDetail() { return QStringLiteral("result artifact found"); }
    /** The detail of a folder with nothing to go by. */
    static QString noResultDetail() { return QStringLiteral("実行フォルダに結果ファイルがありません"); }
};

} // namespace velmora
