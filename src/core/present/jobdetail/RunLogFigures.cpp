/*
 * Chooses which output stream a run's log sheet shows and words its status, duration, exit code
 * and messages. initialStream puts the record through switchesToStderr as if stdout were on
 * display, so opening the sheet and reading a newer record follow one rule. The current stream is
 * held by the caller and passed in.
 */
#include "core/present/jobdetail/RunLogFigures.h"

#include "core/text/PlatformWording.h"
#include "core/text/VelmoraFormat.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace velmora {

LogStream RunLogFigures::initialStream(const ExecutionLog& log)
{
    return switchesToStderr(LogStream::Stdout, log) ? LogStream::Stderr : LogStream::Stdout;
}

bool RunLogFigures::switchesToStderr(LogStream current, const ExecutionLog& record)
{
    // The presence tests come before the dereferences, since both the exit code and stderr are
    // optional. A failed run whose stderr is absent or empty stays on stdout.
    return current == LogStream::Stdout && record.exitCode && *record.exitCode != 0 && record.stderr
           && !record.stderr->isEmpty();
}

QString RunLogFigures::output(const ExecutionLog& log, LogStream stream)
{
    const std::optional<QString>& text = stream == LogStream::Stderr ? log.stderr : log.stdout;
    return text.value_or(QString());
}

QString RunLogFigures::statusGlyph(const ExecutionLog& log)
{
    if (!log.exitCode) {
        return u"clock"_s;
    }
    return *log.exitCode == 0 ? u"checkmark"_s : u"xmark"_s;
}

std::optional<QString> RunLogFigures::formattedDuration(const ExecutionLog& log)
{
    if (!log.finishedAt) {
        return std::nullopt;
    }
    const double seconds = log.startedAt.msecsTo(*log.finishedAt) / 1000.0;
    // A negative span, as left by a clock set back during the run, also lands here and reads
    // "<1s".
    if (seconds < 1.0) {
        return u"<1s"_s;
    }
    if (seconds < 60.0) {
        return VelmoraFormat::printfFixed(seconds, 1) + u"s"_s;
    }
    // Both parts are cut rather than rounded, so the seconds stay below 60: 3725.9 seconds give 62
    // and 5, shown as "62m 5s". Minutes are not carried over into hours.
    const double minutes = std::trunc(seconds / 60.0);
    const double rest = std::trunc(std::fmod(seconds, 60.0));
    return VelmoraFormat::printfFixed(minutes, 0) + u"m "_s + VelmoraFormat::printfFixed(rest, 0) + u"s"_s;
}

QString RunLogFigures::exitText(qint64 exitCode)
{
    return u"終了コード "_s + QString::number(exitCode);
}

ThemeColor RunLogFigures::exitColor(qint64 exitCode)
{
    return exitCode == 0 ? ThemeColor::TextSecondary : ThemeColor::Danger;
}

QString RunLogFigures::note()
{
    return PlatformWording::apply(u"テキストを選択して⌘Cを押すと、選択部分をコピーできます。"_s);
}

QString RunLogFigures::loadFailedMessage(const QString& description)
{
    return u"出力を読み込めませんでした："_s + description;
}

QString RunLogFigures::refreshFailedMessage(const QString& description)
{
    return u"出力を更新できませんでした："_s + description;
}

QString RunLogFigures::goneMessage()
{
    return u"この実行ログはもう利用できません。"_s;
}

} // namespace velmora
