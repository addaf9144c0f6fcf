#include "launchctl/LaunchdState.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::launchd {
namespace {

TEST(JobRecord, ProcessIdsThatAreNoPositivePid_ReadAsNotYetKnown)
{
    // Records are the program's own files, but a damaged one must never name a process it did not start:
    // -1 would signal every process of the user, a truncated 2^32 + n some unrelated process n.
    struct Case
    {
        const char* stored;
        pid_t expected;
    };
    const Case cases[] = {
        {"4321", 4321},    {"2147483647", 2147483647}, {"0", 0},          {"-1", 0},   {"-4321", 0},
        {"4294971617", 0}, {"2147483648", 0},          {"\"4321\"", 0}, {"null", 0}, {"true", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string text = std::string(R"({"label":"com.example.agent","supervisor":)") + c.stored
                                 + R"(,"pid":)" + c.stored + R"(,"runs":2})";
        const std::optional<JobRecord> record = parseJobRecord(text, "com.example.agent");
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->supervisorPid, c.expected);
        EXPECT_EQ(record->pid, c.expected);
        EXPECT_EQ(record->runs, 2);
    }
}

TEST(JobRecord, ARecordOfAnotherLabelOrNoObject_ReadsAsNone)
{
    EXPECT_FALSE(parseJobRecord(R"({"label":"com.example.other","supervisor":4321})", "com.example.agent"));
    EXPECT_FALSE(parseJobRecord(R"({"label":"com.example.agent","nested":{}})", "com.example.agent"));
    EXPECT_FALSE(parseJobRecord("", "com.example.agent"));
}

} // namespace
} // namespace velmora::launchd
