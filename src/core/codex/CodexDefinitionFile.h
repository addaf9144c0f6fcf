#pragma once

#include "core/codex/CodexAutomation.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

/**
 * Reads and edits a Codex "automation.toml". This is deliberately not a TOML parser: it reads
 * top-level "key = value" lines the way the Codex tool writes them and rewrites single lines in
 * place, so every other byte of the user's file stays as it was.
 */
class CodexDefinitionFile
{
public:
    /**
     * Key to raw value for every "key = value" line. Lines are cut at LF and a CR before the LF
     * belongs to the line end; blanks (tab and Unicode space separators) are trimmed; empty lines and
     * lines starting with "#" or "[" are skipped; the last duplicate wins.
     */
    static QHash<QString, QString> parseTopLevelTOML(const QString& text);

    /** A JSON string when the value starts with a quote and decodes as one; unquoted null is nothing; else the raw
     * text. */
    static std::optional<QString> string(const std::optional<QString>& raw);
    /** A one-line JSON array of strings; anything else is an empty list. */
    static QStringList stringArray(const std::optional<QString>& raw);
    /** A strict signed decimal integer after trimming; anything else is nothing. */
    static std::optional<qint64> int64(const std::optional<QString>& raw);

    /**
     * The automation an already read file text describes, with its run folders read from beside `path`, their
     * days taken in `zone`.
     */
    static CodexAutomation parseAutomation(const QString& path, const QString& text, const QTimeZone& zone);
    /** Reads the file at `path`; nothing with `error` set when it is not readable UTF-8 text. */
    static std::optional<CodexAutomation> parseAutomation(const QString& path, const QTimeZone& zone, QString* error);

    /**
     * Sets `key = value` in the text: replaces the first line whose blank-trimmed text starts with
     * "key " or "key=", else inserts after the first such line of `insertAfter`, else appends. The text
     * is cut only at LF; every other line, and whether the text ends with LF, stays as it was.
     */
    static QString setTopLevelTOMLValue(const QString& text, const QString& key, const QString& value,
                                        const QString& insertAfter);
};

} // namespace velmora
