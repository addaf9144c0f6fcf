// Runs a fuzz target over saved inputs without libFuzzer, so the ordinary build and its sanitizers replay
// every seed and every input that once crashed a target: a changed interface then fails to build, a
// regressed crash fails the run. Arguments are files and folders (each regular file in a folder, by name).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Defined by the targets that set something up once; absent from the others.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool readInput(const std::string& path, std::vector<uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return true;
}

/** The inputs named by one argument; false when it is neither a regular file nor a readable folder. */
bool collect(const std::string& path, std::vector<std::string>& inputs)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        inputs.push_back(path);
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        return false;
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return false;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string file = path + "/" + entry->d_name;
        struct stat entryStat{};
        if (entry->d_name[0] != '.' && ::stat(file.c_str(), &entryStat) == 0 && S_ISREG(entryStat.st_mode)) {
            found.push_back(file);
        }
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!collect(argv[i], inputs)) {
            std::fprintf(stderr, "%s: not a file or folder of inputs\n", argv[i]);
            return 2;
        }
    }
    // A replay of nothing would pass while checking nothing: a target's seeds must be there.
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    for (const std::string& input : inputs) {
        if (!readInput(input, bytes)) {
            std::fprintf(stderr, "%s: cannot read: %s\n", input.c_str(), std::strerror(errno));
            return 2;
        }
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
        // A heap copy of exactly the input's size (never a null pointer), so AddressSanitizer catches a
        // read past its end as under libFuzzer.
        const std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<std::size_t>(bytes.size(), 1)]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
