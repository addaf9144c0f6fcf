/*
 * Turns the text that launchctl and lsof print into values a caller can act on. A lookup cuts the
 * output into lines as views, finds the line it needs and converts what stands after the
 * separator; integer builds on field, which builds on splitLines. Absence and doubt are kept apart
 * in disabledOverride and listenerPIDs: nothing found gives an empty result, while a bad exit
 * status or an unreadable answer throws.
 */
#include "core/launchd/LaunchctlOutput.h"

#include "core/launchd/ServiceError.h"
#include "core/text/BlankTrim.h"
#include "core/text/StrictInteger.h"

#include <algorithm>

namespace velmora::LaunchctlOutput {

namespace {

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

/** Trims white space and newline characters (the trim used for override words and lsof answers). */
QStringView trimAll(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c.isSpace() || isNewline(c); };
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

} // namespace

QList<QStringView> splitLines(const QString& output)
{
    QList<QStringView> lines;
    // The views point into `output`, which must outlive them. CR LF counts as two newlines, so an
    // empty line appears between them, and the text after the last newline is a line too, even
    // when empty.
    qsizetype start = 0;
    for (qsizetype i = 0; i < output.size(); ++i) {
        if (isNewline(output[i])) {
            lines.append(QStringView(output).sliced(start, i - start));
            start = i + 1;
        }
    }
    lines.append(QStringView(output).sliced(start));
    return lines;
}

std::optional<QString> field(const QString& key, const QString& output)
{
    // The single tab at the front picks one level of the print output: a line of one tab and "pid
    // = 812" gives "812", while the same key behind two tabs does not match.
    const QString prefix = u'\t' + key + QStringLiteral(" = ");
    for (const QStringView line : splitLines(output)) {
        if (line.startsWith(prefix)) {
            return trimBlanks(line.sliced(prefix.size())).toString();
        }
    }
    return std::nullopt;
}

std::optional<qint64> integer(const QString& key, const QString& output)
{
    const std::optional<QString> value = field(key, output);
    if (!value) {
        return std::nullopt;
    }
    return parseStrictInt64(*value);
}

std::optional<bool> disabledOverride(const QString& label, int status, const QString& output)
{
    if (status != 0) {
        throw ServiceError(QStringLiteral("ログイン時の起動設定を確認できません：") + output);
    }
    const QString quoted = u'"' + label + u'"';
    for (const QStringView line : splitLines(output)) {
        // The quotes are part of the comparison, so a label that merely starts with the wanted one
        // does not match. A line without exactly one "=>" is passed over.
        const QList<QStringView> parts = line.split(QStringLiteral("=>"));
        if (parts.size() != 2 || trimAll(parts[0]) != quoted) {
            continue;
        }
        const QStringView word = trimAll(parts[1]);
        if (word == u"true" || word == u"disabled") {
            return true;
        }
        if (word == u"false" || word == u"enabled") {
            return false;
        }
        throw ServiceError(QStringLiteral("launchdの有効状態を判定できません。"));
    }
    return std::nullopt;
}

QList<qint32> listenerPIDs(int port, int status, const QString& output)
{
    const QStringView trimmed = trimAll(output);
    // lsof exits with 1 and prints nothing when it finds no listener; that is the one answer taken
    // as an empty list. Status 0 without a PID falls through to the throw below.
    if (status == 1 && trimmed.isEmpty()) {
        return {};
    }
    QList<qint32> pids;
    bool allNumbers = true;
    qsizetype start = 0;
    QList<QStringView> pieces;
    for (qsizetype i = 0; i <= trimmed.size(); ++i) {
        if (i == trimmed.size() || isNewline(trimmed[i])) {
            if (i > start) {
                pieces.append(trimmed.sliced(start, i - start));
            }
            start = i + 1;
        }
    }
    for (const QStringView piece : pieces) {
        const std::optional<qint64> value = parseStrictInt64(piece);
        if (!value || *value > std::numeric_limits<qint32>::max() || *value < std::numeric_limits<qint32>::min()) {
            allNumbers = false;
            continue;
        }
        pids.append(static_cast<qint32>(*value));
    }
    const bool positive = std::all_of(pids.cbegin(), pids.cend(), [](qint32 pid) { return pid > 0; });
    if (status != 0 || pids.isEmpty() || !allNumbers || !positive) {
        throw ServiceError(QStringLiteral("ポート") + QString::number(port) + QStringLiteral("を安全に確認できませんでした：")
                           + output);
    }
    // std::unique removes only neighbours, so the sort comes first: 812, 77, 812 becomes 77, 812.
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

} // namespace velmora::LaunchctlOutput
