#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

/** What `readRegularFile` found at a path. */
struct RegularFileRead
{
    enum class Status { Read, Missing, Folder, NotRegular, TooLarge, Failed };

    Status status = Status::Failed;
    QByteArray bytes; // Read: the whole file
    int error = 0;    // Missing and Failed: the errno of the open, fstat or read

    bool ok() const { return status == Status::Read; }
    /** An English description naming the path, for logs and for errors that keep the system's wording. */
    QString description(const QString& path) const;
};

/**
 * Reads a whole file that is a regular file (a link to one included). The path is opened without blocking
 * and judged by fstat(2) of what was opened, so a FIFO, socket or device put there, even between a check and
 * the read, is never read from and never waited on: it gives `NotRegular` (a folder `Folder`). A file longer
 * than `maxBytes` gives `TooLarge`, read no further than one chunk past the limit.
 */
RegularFileRead readRegularFile(const QString& path, qint64 maxBytes);

} // namespace velmora
