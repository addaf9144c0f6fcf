#pragma once

#include <QFileInfo>
#include <QString>

#include <optional>

namespace velmora {

/** How a strict UTF-8 read treats a byte-order mark at the start. */
enum class Utf8Bom { Skip, Keep };

/** Files larger than this are refused rather than read into memory whole. */
inline constexpr qint64 kMaxUtf8FileBytes = 16 * 1024 * 1024;

/**
 * Reads a whole file as strict UTF-8 (no replacement characters). On failure gives nothing and sets
 * `error` to a Japanese description that names the path and, where there is one, the system's reason.
 */
std::optional<QString> readUtf8File(const QString& path, QString* error, Utf8Bom bom = Utf8Bom::Skip);
/** The same for an entry of a folder listing, whose file kind is already known. */
std::optional<QString> readUtf8File(const QFileInfo& info, QString* error, Utf8Bom bom = Utf8Bom::Skip);

/** The description used when a file that must exist is missing. */
QString missingFileDescription(const QString& path);

} // namespace velmora
