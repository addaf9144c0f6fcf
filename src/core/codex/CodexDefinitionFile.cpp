/*
 * Turns the text of an automation definition into a CodexAutomation and rewrites single settings
 * in such a text. Reading goes in two steps: parseTopLevelTOML() collects raw values with their
 * quotes still on, then string(), stringArray() and int64() decode each one by the type its field
 * needs. Editing works on the lines directly and never passes through that map, so it can leave
 * the other lines alone.
 */
#include "core/codex/CodexDefinitionFile.h"

#include "core/codex/CodexRunFolder.h"
#include "core/text/BlankTrim.h"
#include "core/text/StrictInteger.h"
#include "core/files/Utf8File.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace velmora {

namespace {

bool startsWithKey(QStringView line, const QString& key)
{
    const QStringView trimmed = trimBlanks(line);
    // The size test also protects the index below: a line holding just the key has no character
    // after it.
    if (!trimmed.startsWith(key) || trimmed.size() == key.size()) {
        return false;
    }
    // Checking the next character keeps a longer key apart: "name" must not match a line
    // "name_suffix = 1".
    const QChar next = trimmed[key.size()];
    return next == u' ' || next == u'=';
}

qsizetype findKeyLine(const QStringList& lines, const QString& key)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (startsWithKey(lines[i], key)) {
            return i;
        }
    }
    return -1;
}

} // namespace

QHash<QString, QString> CodexDefinitionFile::parseTopLevelTOML(const QString& text)
{
    QHash<QString, QString> values;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        // The CR has to go first, otherwise it would stand between the value and the blanks to be
        // trimmed.
        line = trimBlanks(line);
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u'[')) {
            continue;
        }
        // Only the first "=" separates, as values contain more of them: rrule =
        // "FREQ=DAILY;INTERVAL=1" gives the key rrule and keeps the rest whole, quotes included.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        values.insert(trimBlanks(line.first(equals)).toString(), trimBlanks(line.sliced(equals + 1)).toString());
    }
    return values;
}

std::optional<QString> CodexDefinitionFile::string(const std::optional<QString>& raw)
{
    if (!raw) {
        return std::nullopt;
    }
    if (raw->startsWith(u'"')) {
        // Wrapping in brackets lets the JSON parser read a lone string and refuse anything after it.
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray("[") + raw->toUtf8() + QByteArray("]"), &error);
        if (error.error == QJsonParseError::NoError && document.isArray()) {
            const QJsonArray array = document.array();
            // A value such as "a", "b" parses as two elements, so it is not one string and falls
            // through to the raw text.
            if (array.size() == 1 && array.first().isString()) {
                return array.first().toString();
            }
        }
    }
    // Only the bare word gets here as null; a quoted "null" was already returned above as ordinary
    // text.
    if (*raw == u"null") {
        return std::nullopt;
    }
    return raw;
}

QStringList CodexDefinitionFile::stringArray(const std::optional<QString>& raw)
{
    if (!raw) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(raw->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    QStringList list;
    for (const QJsonValue& element : document.array()) {
        if (!element.isString()) {
            // One element of another type discards the whole list, so callers never see a partial
            // one.
            return {};
        }
        list.append(element.toString());
    }
    return list;
}

std::optional<qint64> CodexDefinitionFile::int64(const std::optional<QString>& raw)
{
    if (!raw) {
        return std::nullopt;
    }
    return parseStrictInt64(raw->trimmed());
}

CodexAutomation CodexDefinitionFile::parseAutomation(const QString& path, const QString& text, const QTimeZone& zone)
{
    const QHash<QString, QString> values = parseTopLevelTOML(text);
    // Keeps a missing key apart from an empty value; the fallbacks below apply to a missing key or
    // a bare null, not to an empty string.
    const auto raw = [&](const char16_t* key) -> std::optional<QString> {
        const auto it = values.constFind(QString::fromUtf16(key));
        return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
    };
    const QFileInfo info(path);
    CodexAutomation automation;
    // Without an id the containing folder names the automation: /x/daily/automation.toml gives
    // "daily". The id must be set before the name, which falls back to it.
    automation.id = string(raw(u"id")).value_or(info.dir().dirName());
    automation.kind = string(raw(u"kind")).value_or(QStringLiteral("cron"));
    automation.name = string(raw(u"name")).value_or(automation.id);
    automation.prompt = string(raw(u"prompt")).value_or(QString());
    automation.status = string(raw(u"status")).value_or(QStringLiteral("ACTIVE"));
    automation.rrule = string(raw(u"rrule")).value_or(QString());
    automation.model = string(raw(u"model"));
    automation.reasoningEffort = string(raw(u"reasoning_effort"));
    automation.executionEnvironment = string(raw(u"execution_environment"));
    automation.cwds = stringArray(raw(u"cwds"));
    automation.createdAtMS = int64(raw(u"created_at"));
    automation.updatedAtMS = int64(raw(u"updated_at"));
    automation.filePath = path;
    // The run folders lie beside the definition file, so its parent folder is searched, not the
    // file's own path.
    automation.runs = CodexRunFolder::loadRuns(info.path(), zone);
    return automation;
}

std::optional<CodexAutomation> CodexDefinitionFile::parseAutomation(const QString& path, const QTimeZone& zone,
                                                                    QString* error)
{
    const std::optional<QString> text = readUtf8File(path, error);
    if (!text) {
        return std::nullopt;
    }
    return parseAutomation(path, *text, zone);
}

// The value is written exactly as passed, so the caller must already have quoted and escaped it.
QString CodexDefinitionFile::setTopLevelTOMLValue(const QString& text, const QString& key, const QString& value,
                                                  const QString& insertAfter)
{
    const bool endsWithLineFeed = text.endsWith(u'\n');
    QStringList lines = text.split(u'\n');
    // Splitting "a = 1\n" gives "a = 1" and an empty piece. That piece is dropped so that an
    // appended line does not land after a blank one; the final LF is put back after joining.
    if (endsWithLineFeed && lines.last().isEmpty()) {
        lines.removeLast();
    }
    const QString newLine = key + QStringLiteral(" = ") + value;
    // A CR before the LF is that line's ending, not its content: the written line keeps the style.
    const auto withEndingOf = [&](const QString& neighbour) {
        return neighbour.endsWith(u'\r') ? newLine + u'\r' : newLine;
    };
    if (const qsizetype index = findKeyLine(lines, key); index >= 0) {
        // The whole line is replaced, so indentation or a trailing comment on it is not carried
        // over.
        lines[index] = withEndingOf(lines[index]);
    } else if (const qsizetype anchor = findKeyLine(lines, insertAfter); anchor >= 0) {
        lines.insert(anchor + 1, withEndingOf(lines[anchor]));
    } else {
        lines.append(lines.isEmpty() ? newLine : withEndingOf(lines.last()));
    }
    QString result = lines.join(u'\n');
    if (endsWithLineFeed) {
        result += u'\n';
    }
    return result;
}

} // namespace velmora
