// Feeds arbitrary bytes as the settings file to the settings store: nothing may crash it, a file that is
// not a JSON object must hold back the deletion of old runs, and the user's next save must keep those
// bytes, unchanged, in a copy beside the new file.
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "support/FakeClock.h"
#include "support/FakeLoginItem.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

QTemporaryDir* folder = nullptr;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void clearFolder()
{
    QDir dir(folder->path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        dir.remove(name);
    }
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    // Memory-backed where the system has it: every input is written and read back several times.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/velmora-settings-XXXXXX")
                                                                   : QString();
    folder = base.isEmpty() ? new QTemporaryDir() : new QTemporaryDir(base);
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const qint64 nowMs = input.ConsumeIntegralInRange<qint64>(-62'000'000'000'000, 260'000'000'000'000);
    static const QTimeZone zones[] = {QTimeZone::utc(), QTimeZone("Europe/Berlin"), QTimeZone("Pacific/Apia"),
                                      QTimeZone("America/Santiago")};
    const QTimeZone& zone = zones[input.ConsumeIntegralInRange<size_t>(0, std::size(zones) - 1)];
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), static_cast<qsizetype>(rest.size()));

    clearFolder();
    const QString path = folder->filePath(QStringLiteral("settings.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::abort();
        }
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const bool readable = error.error == QJsonParseError::NoError && document.isObject();

    SettingsFile file(path);
    test::FakeLoginItem loginItem;
    const test::FakeClock clock(QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc()), zone);
    std::atomic<int> deletions = 0;
    SettingsStore::RunDatabase database{[](const QDateTime&) { return qint64(0); },
                                        [&deletions](const QDateTime&) {
                                            ++deletions;
                                            return qint64(0);
                                        }};
    {
        SettingsStore store(file, loginItem, clock, database);
        const bool lost = !readable || document.object().contains(SettingsFile::setAsideKey);
        if (file.userSettingsLost() != lost) {
            std::abort();
        }
        if (const std::optional<QDateTime> cutoff =
                SettingsStore::retentionCutoff(clock.now(), store.logRetentionDays(), zone)) {
            // A positive period deletes only the past, a negative one never less than the future.
            if (!cutoff->isValid() || (store.logRetentionDays() > 0 && *cutoff >= clock.now())
                || (store.logRetentionDays() < 0 && *cutoff <= clock.now())) {
                std::abort();
            }
        }
        // Only the held case matters here; a pruning that may run would cost a worker thread per input.
        if (lost) {
            store.pruneExpiredLogs().waitForFinished();
            if (deletions != 0) {
                std::abort();
            }
        }

        // The user's own save: the file becomes an object again and what could not be read is kept whole.
        store.setNotificationsEnabled(!store.notificationsEnabled());
        if (file.userSettingsLost() || file.boolValue(SettingsStore::Keys::notificationsEnabled)
                                           != store.notificationsEnabled()) {
            std::abort();
        }
    }
    if (!readable) {
        const QStringList copies = QDir(folder->path()).entryList({QStringLiteral("settings.json.corrupt-*")});
        if (copies.size() != 1 || readAll(folder->filePath(copies.first())) != bytes) {
            std::abort();
        }
    }
    return 0;
}
