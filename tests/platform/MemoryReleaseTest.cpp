#include "platform/MemoryRelease.h"

#include <QByteArray>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace velmora;

namespace {

constexpr qsizetype fileBytes = 8 * 1024 * 1024;

/** How many pages of the mapping are resident. */
qsizetype residentPages(void* start, qsizetype bytes)
{
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages(static_cast<size_t>((bytes + page - 1) / page));
    if (mincore(start, static_cast<size_t>(bytes), pages.data()) != 0) {
        return -1;
    }
    qsizetype resident = 0;
    for (const unsigned char state : pages) {
        resident += state & 1;
    }
    return resident;
}

/** A mapping of `file`, unmapped when it goes. */
struct Mapped
{
    Mapped(const QTemporaryFile& file, int protection)
        : start(mmap(nullptr, fileBytes, protection, MAP_PRIVATE, file.handle(), 0))
    {
    }
    ~Mapped()
    {
        if (start != MAP_FAILED) {
            munmap(start, fileBytes);
        }
    }
    char* bytes() const { return static_cast<char*>(start); }
    void* start;
};

} // namespace

TEST(MemoryRelease, MappedFilePagesLeaveReadOnlyFilesAndKeepEverythingWritten)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QByteArray content(fileBytes, 'f');
    ASSERT_EQ(file.write(content), fileBytes);
    ASSERT_TRUE(file.flush());
    ASSERT_EQ(fsync(file.handle()), 0); // the kernel reclaims clean pages only, as a library's or a font's are

    const Mapped readOnly(file, PROT_READ);
    const Mapped written(file, PROT_READ | PROT_WRITE);
    ASSERT_NE(readOnly.start, MAP_FAILED);
    ASSERT_NE(written.start, MAP_FAILED);
    if (madvise(readOnly.start, 4096, MADV_PAGEOUT) != 0) {
        GTEST_SKIP() << "this kernel does not reclaim on advice: " << std::strerror(errno);
    }
    std::vector<char> anonymous(fileBytes, 'a');
    volatile char sum = 0;
    for (qsizetype i = 0; i < fileBytes; i += 4096) {
        sum = static_cast<char>(sum + readOnly.bytes()[i]);
        written.bytes()[i] = 'w';
    }
    ASSERT_EQ(residentPages(readOnly.start, fileBytes), fileBytes / 4096);

    EXPECT_GT(releaseMappedFilePages(), 0);

    // The read-only file's pages went back (another process of this machine may still hold a few).
    EXPECT_LT(residentPages(readOnly.start, fileBytes), fileBytes / 4096 / 2);
    // What was read is still there, read back from the file; what this process wrote was never let go.
    for (qsizetype i = 0; i < fileBytes; i += 4096) {
        ASSERT_EQ(readOnly.bytes()[i], 'f');
        ASSERT_EQ(written.bytes()[i], 'w');
        ASSERT_EQ(anonymous[static_cast<size_t>(i)], 'a');
    }
}
