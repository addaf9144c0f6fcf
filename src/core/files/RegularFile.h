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

/** A regular file opened for reading, or why it was not; owns the descriptor. */
class OpenedRegularFile
{
public:
    /** `Read`: opened; `Missing`, `Folder`, `NotRegular` or `Failed` otherwise. */
    RegularFileRead::Status status = RegularFileRead::Status::Failed;
    int fd = -1;
    int error = 0;

    OpenedRegularFile() = default;
    OpenedRegularFile(OpenedRegularFile&& other) noexcept;
    OpenedRegularFile& operator=(OpenedRegularFile&&) = delete;
    OpenedRegularFile(const OpenedRegularFile&) = delete;
    OpenedRegularFile& operator=(const OpenedRegularFile&) = delete;
    ~OpenedRegularFile();

    bool ok() const { return status == RegularFileRead::Status::Read; }
};

/**
 * Opens `path` for reading when it is a regular file (a link to one included). What stands there is judged
 * before it is opened for reading, and a FIFO, socket or device is never opened, not even without blocking:
 * opening a FIFO makes this process its reader for a moment, which lets a writer waiting in its own open go
 * ahead and then die of SIGPIPE on its first write. The judgement and the open are of one file, also when
 * the path is swapped in between; where /proc is missing, the path is opened again after the judgement and
 * kept only if what was opened is a regular file, so only a swap in that moment can slip through.
 */
OpenedRegularFile openRegularFile(const QString& path);

/**
 * Reads a whole file that is a regular file (a link to one included), opened by `openRegularFile`: a FIFO,
 * socket or device there is never opened, read from or waited on: it gives `NotRegular` (a folder
 * `Folder`). A file longer than `maxBytes` gives `TooLarge`, read no further than one chunk past the limit.
 */
RegularFileRead readRegularFile(const QString& path, qint64 maxBytes);

} // namespace velmora
