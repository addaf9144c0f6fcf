// Feeds arbitrary answers of the release server (status code, body, running version) to the update check's
// reader: every answer ends in one status, a failure always carries its reason and no version, a version is
// offered only when it has the version's shape and length, and "newer" is a strict order.
#include "services/shell/UpdateChecker.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

QString text(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int code = input.ConsumeBool() ? input.PickValueInArray({200, 503, 404, 0})
                                         : input.ConsumeIntegral<int>();
    static const char* const versions[] = {"0.0.0", "1.3.9", "1.4.0-beta.2", "1.4", "2", "v1.0.0"};
    const QString current = input.ConsumeBool() ? QString::fromLatin1(input.PickValueInArray(versions))
                                                : text(input.ConsumeRandomLengthString(24));
    const bool oversize = input.ConsumeIntegralInRange<int>(0, 31) == 0;
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray body = oversize ? QByteArray() : QByteArray(rest.data(), static_cast<qsizetype>(rest.size()));
    const qint64 bodySize = oversize ? UpdateChecker::maxResponseBytes + 1 : body.size();

    const UpdateChecker::Answer answer =
        UpdateChecker::readAnswer(code, body, bodySize, oversize || bodySize > UpdateChecker::maxResponseBytes, current);
    using Kind = UpdateChecker::StatusKind;
    switch (answer.status.kind) {
    case Kind::Failed:
        if (answer.status.failure.isEmpty() || answer.latestVersion) {
            std::abort();
        }
        break;
    case Kind::NoPublishedRelease:
        if (code != 503 || answer.latestVersion) {
            std::abort();
        }
        break;
    case Kind::Available:
    case Kind::Current: {
        const std::optional<QString>& latest = answer.latestVersion;
        if (code != 200 || !latest || latest->size() > UpdateChecker::maxVersionLength
            || !UpdateChecker::isValidSemverShape(*latest)
            || (answer.status.kind == Kind::Available) != UpdateChecker::isNewer(*latest, current)) {
            std::abort();
        }
        break;
    }
    default:
        std::abort();
    }

    // Newer is irreflexive and never holds both ways, for any two texts.
    const QString other = answer.latestVersion.value_or(text(rest.substr(0, 40)));
    if (UpdateChecker::isNewer(current, current) || UpdateChecker::isNewer(other, other)
        || (UpdateChecker::isNewer(other, current) && UpdateChecker::isNewer(current, other))) {
        std::abort();
    }
    return 0;
}
