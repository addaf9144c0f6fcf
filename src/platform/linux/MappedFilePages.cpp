#include "platform/MemoryRelease.h"

#include <QByteArray>
#include <QFile>

#include <sys/mman.h>

namespace velmora {

namespace {

struct Mapping
{
    quintptr start = 0;
    quintptr end = 0;
    bool readOnlyFile = false;
};

// "start-end perms offset dev inode path": a file when the inode is not 0 and the path is absolute.
Mapping parseMapsLine(const QByteArray& line)
{
    Mapping mapping;
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6) {
        return mapping;
    }
    const QList<QByteArray> range = fields[0].split('-');
    bool startOk = false;
    bool endOk = false;
    if (range.size() == 2) {
        mapping.start = range[0].toULongLong(&startOk, 16);
        mapping.end = range[1].toULongLong(&endOk, 16);
    }
    mapping.readOnlyFile = startOk && endOk && fields[1].size() >= 2 && fields[1][1] == '-' && fields[4] != "0"
        && fields[5].startsWith('/');
    return mapping;
}

} // namespace

qsizetype releaseMappedFilePages()
{
#if defined(MADV_PAGEOUT)
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return 0;
    }
    qsizetype advised = 0;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const Mapping mapping = parseMapsLine(line);
        // Only mappings this process cannot write (code, read-only data, fonts): their pages are dropped and read
        // back from the file on next use; a page changed before it was made read-only (relocations) is kept,
        // or with swap written out. Nothing is lost either way. Kernels before 5.4 refuse the advice.
        if (!mapping.readOnlyFile || mapping.end <= mapping.start) {
            continue;
        }
        if (madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_PAGEOUT) == 0) {
            ++advised;
        }
    }
    return advised;
#else
    return 0;
#endif
}

} // namespace velmora
