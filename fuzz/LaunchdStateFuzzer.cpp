// Feeds arbitrary text to launchctl's state readers: the flat JSON parser, a job's record and the overrides
// file. Whatever parses writes out and parses back to the same object, a record never yields a process id
// that is not a positive pid, and overrides written back read back the same.
#include "launchctl/FlatJson.h"
#include "launchctl/LaunchdState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velmora::launchd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<FlatJson> json = parseFlatJson(text);
    if (json) {
        const std::string written = writeFlatJson(*json);
        const std::optional<FlatJson> reread = parseFlatJson(written);
        if (!reread || *reread != *json || writeFlatJson(*reread) != written) {
            std::abort();
        }
        // The record of the label it names, as the program reads it back from its folder.
        const auto label = json->find("label");
        const std::string* name = label != json->end() ? std::get_if<std::string>(&label->second) : nullptr;
        const std::optional<JobRecord> record = parseJobRecord(text, name != nullptr ? *name : std::string());
        if (!record || record->supervisorPid < 0 || record->pid < 0) {
            std::abort();
        }
        if (parseJobRecord(text, (name != nullptr ? *name : std::string()) + "x")) {
            std::abort();
        }
    } else if (parseJobRecord(text, "com.example.agent")) {
        std::abort();
    }

    try {
        const std::map<std::string, bool> overrides = parseOverrides(text, "overrides.json");
        FlatJson out;
        for (const auto& [label, disabled] : overrides) {
            out[label] = std::string(disabled ? "disabled" : "enabled");
        }
        if (parseOverrides(writeFlatJson(out), "overrides.json") != overrides) {
            std::abort();
        }
    } catch (const StateError& error) {
        if (json && error.message.find("unknown override") == std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
