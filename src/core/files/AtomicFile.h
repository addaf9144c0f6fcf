#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace velmora {

/**
 * Replaces `path` atomically with `contents` and the given mode: a temporary file in the same folder
 * (O_EXCL, never following a link), flushed, then rename(2)d over the target. A link at `path` is
 * replaced, not written through. Gives an empty text on success, else an English description.
 */
QString writeFileAtomically(const QString& path, const QByteArray& contents, mode_t mode = 0600);

/**
 * Creates the missing components of `path` one at a time with mode 0700 (the umask does not apply to
 * them); folders that already exist keep their mode. Gives an empty text on success, else a description.
 */
QString createPrivateFolders(const QString& path);

} // namespace velmora
