/*
 * Finds the dated run folders of an automation and works out how each run ended. loadRuns() passes
 * each folder to inspectRunDirectory(), which reads files with result-like names until
 * parseRunOutcome() recognises one. That verdict rests on text markers, single words and the
 * numbers exitCodes() extracts, with signs of failure tested before signs of success. When no file
 * gives a verdict, the mere presence of a file decides.
 */
#include "core/codex/CodexRunFolder.h"

#include "core/text/StrictInteger.h"
#include "core/files/Utf8File.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace velmora {

namespace {

// Searched as substrings of the compacted text, so entries here and in the other marker lists must
// be lower case, without blanks or quotes: "Status": "Failed" is compared as status:failed.
const QStringList kFailureMarkers{
    QStringLiteral("success:false"),   QStringLiteral("ok:false"),        QStringLiteral("status:failed"),
    QStringLiteral("status=failure"),  QStringLiteral("status:failure"),  QStringLiteral("status=failed"),
    QStringLiteral("status:error"),    QStringLiteral("status=error"),    QStringLiteral("status:errored"),
    QStringLiteral("status=errored"),  QStringLiteral("outcome:failed"),  QStringLiteral("outcome=failed"),
    QStringLiteral("outcome:failure"), QStringLiteral("outcome=failure"), QStringLiteral("outcome:error"),
    QStringLiteral("outcome=error"),   QStringLiteral("result:failed"),   QStringLiteral("result=failed"),
    QStringLiteral("result:failure"),  QStringLiteral("result=failure"),  QStringLiteral("result:error"),
    QStringLiteral("result=error"),
};
// Compared with the entire trimmed text, not searched for, because a word like "error" also occurs
// in reports of successful runs ("no error found").
const QStringList kFailureWords{QStringLiteral("failed"), QStringLiteral("failure"), QStringLiteral("error"),
                                QStringLiteral("errored")};
const QStringList kSuccessMarkers{
    QStringLiteral("success:true"),     QStringLiteral("ok:true"),           QStringLiteral("status:success"),
    QStringLiteral("status=success"),   QStringLiteral("status:succeeded"),  QStringLiteral("status=succeeded"),
    QStringLiteral("status:completed"), QStringLiteral("status=completed"),  QStringLiteral("outcome:success"),
    QStringLiteral("outcome=success"),  QStringLiteral("outcome:succeeded"), QStringLiteral("outcome=succeeded"),
    QStringLiteral("result:success"),   QStringLiteral("result=success"),    QStringLiteral("result:succeeded"),
    QStringLiteral("result=succeeded"),
};
const QStringList kSuccessWords{QStringLiteral("success"), QStringLiteral("succeeded"), QStringLiteral("completed"),
                                QStringLiteral("ok")};
const QStringList kExitMarkers{QStringLiteral("exit_code:"), QStringLiteral("exit_code="), QStringLiteral("exitcode:"),
                               QStringLiteral("exitcode="),  QStringLiteral("exit:"),      QStringLiteral("exit=")};
// Looked for anywhere in the lower-cased file name, so Result.json and exit-code.txt both qualify.
const QStringList kResultWords{QStringLiteral("status"), QStringLiteral("result"), QStringLiteral("outcome"),
                               QStringLiteral("exit")};

// Hidden entries are skipped; the name sort stands in for the file system's undefined order.
QFileInfoList listEntries(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

bool containsAny(const QString& text, const QStringList& needles)
{
    return std::any_of(needles.cbegin(), needles.cend(), [&](const QString& needle) { return text.contains(needle); });
}

bool isResultFileName(const QString& name)
{
    return containsAny(name.toLower(), kResultWords);
}

} // namespace

QList<CodexAutomationRun> CodexRunFolder::loadRuns(const QString& automationFolder, const QTimeZone& zone)
{
    static const QString prefix = QStringLiteral("run-");
    QList<CodexAutomationRun> runs;
    for (const QFileInfo& entry : listEntries(automationFolder)) {
        const QString name = entry.fileName();
        if (!name.startsWith(prefix)) {
            continue;
        }
        // The whole rest of the name must be a real date: run-2024-02-30 and run-2024-05-01-b are
        // both skipped.
        const QDate day = QDate::fromString(name.mid(prefix.size()), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid()) {
            continue;
        }
        const QString path = entry.filePath();
        // Not const, so that the detail can be moved into the run below.
        auto [outcome, detail] = inspectRunDirectory(path);
        runs.append(CodexAutomationRun{day.startOfDay(zone), outcome, path, std::move(detail)});
    }
    // Establishes the oldest-first order that CodexAutomation::runs promises.
    std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    return runs;
}

// The first file in name order with a recognisable outcome wins, and its name becomes the detail.
// Unreadable or inconclusive files are passed over, so they cannot hide a later, clearer one.
std::pair<CodexAutomationRunOutcome, QString> CodexRunFolder::inspectRunDirectory(const QString& runFolder)
{
    const QFileInfoList entries = listEntries(runFolder);
    for (const QFileInfo& entry : entries) {
        if (!isResultFileName(entry.fileName())) {
            continue;
        }
        const std::optional<QString> text = readUtf8File(entry, nullptr);
        if (!text) {
            continue;
        }
        if (const std::optional<CodexAutomationRunOutcome> outcome = parseRunOutcome(*text)) {
            return {*outcome, entry.fileName()};
        }
    }
    // Subfolders do not count as output. Hidden files were already left out by listEntries(), so a
    // folder holding only .DS_Store stays Unknown.
    const bool hasFile = std::any_of(entries.cbegin(), entries.cend(), [](const QFileInfo& e) { return e.isFile(); });
    if (hasFile) {
        return {CodexAutomationRunOutcome::Success, artifactFoundDetail()};
    }
    return {CodexAutomationRunOutcome::Unknown, noResultDetail()};
}

std::optional<CodexAutomationRunOutcome> CodexRunFolder::parseRunOutcome(const QString& text)
{
    const QString lower = text.toLower();
    QString compact;
    compact.reserve(lower.size());
    for (const QChar c : lower) {
        // Dropping blanks and quotes lets one marker cover JSON, YAML and key=value spellings:
        // "ok" : true and ok: true both become ok:true.
        if (!c.isSpace() && c != u'"' && c != u'\'') {
            compact.append(c);
        }
    }
    // Taken from the uncompacted text, as compacting would join separate words: "o k" would turn
    // into "ok".
    const QString trimmed = lower.trimmed();
    const QList<qint64> codes = exitCodes(compact);

    if (containsAny(compact, kFailureMarkers)) {
        return CodexAutomationRunOutcome::Failure;
    }
    // Stands before the success markers on purpose: {"status": "success", "exit_code": 1} compacts
    // to {status:success,exit_code:1}, yields the code 1 and is a failure.
    if (std::any_of(codes.cbegin(), codes.cend(), [](qint64 code) { return code != 0; })) {
        return CodexAutomationRunOutcome::Failure;
    }
    if (kFailureWords.contains(trimmed)) {
        return CodexAutomationRunOutcome::Failure;
    }
    if (containsAny(compact, kSuccessMarkers)) {
        return CodexAutomationRunOutcome::Success;
    }
    // Any non-zero code has returned by now, so this holds when at least one code was found and
    // all were zero.
    if (codes.contains(0)) {
        return CodexAutomationRunOutcome::Success;
    }
    if (kSuccessWords.contains(trimmed)) {
        return CodexAutomationRunOutcome::Success;
    }
    // Nothing recognised is not the same as Unknown: the caller goes on to the next file.
    return std::nullopt;
}

// Expects the lower-case, compacted text. Codes come grouped by marker, not in text order, which
// is enough for callers asking only whether some code is zero or non-zero.
QList<qint64> CodexRunFolder::exitCodes(const QString& text)
{
    QList<qint64> codes;
    for (const QString& marker : kExitMarkers) {
        qsizetype from = 0;
        for (qsizetype found = text.indexOf(marker, from); found >= 0; found = text.indexOf(marker, from)) {
            // Moving past the marker guarantees progress, even when no number follows it.
            from = found + marker.size();
            // Walk by code point: numbers outside the BMP (e.g. mathematical digits) count too.
            qsizetype end = from;
            while (end < text.size()) {
                char32_t codePoint = text[end].unicode();
                qsizetype width = 1;
                if (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()) {
                    codePoint = QChar::surrogateToUcs4(text[end], text[end + 1]);
                    width = 2;
                }
                // A minus sign is accepted at any position here; whether the collected piece is a
                // valid integer is left to parseStrictInt64. In exit=-1,exit=0 the walk stops at
                // the comma, giving -1 and then 0.
                if (codePoint != U'-' && !QChar::isNumber(codePoint)) {
                    break;
                }
                end += width;
            }
            // A piece that does not parse, such as the empty one after "exit:" in "exit:none",
            // adds no code instead of counting as 0.
            if (const std::optional<qint64> code =
                    parseStrictInt64(QStringView(text).sliced(from, end - from), false)) {
                codes.append(*code);
            }
        }
    }
    return codes;
}

} // namespace velmora
