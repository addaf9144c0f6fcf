#include "services/codex/CodexAutomationStore.h"

#include "core/codex/CodexDefinitionFile.h"
#include "core/files/Paths.h"
#include "platform/Clock.h"
#include "services/codex/CodexDatabase.h"
#include "services/codex/CodexStatusWriter.h"
#include "services/shell/BackgroundTask.h"
#include "storage/sql/DatabaseError.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QLocale>
#include <QLoggingCategory>
#include <QThreadPool>

#include <algorithm>
#include <limits>

namespace velmora {

Q_LOGGING_CATEGORY(codexStoreLog, "com.velmora.CodexAutomationStore")

namespace {

// Loads are background work the user is not waiting on; they must not compete with job runs.
QThreadPool* loadPool()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return pool;
}

QStringList definitionFiles(const QString& codexHome)
{
    // No QDir::Hidden: hidden entries are skipped and hidden folders not entered; links to folders are
    // not followed. Any kind of entry with the exact name counts (a folder then fails to read).
    QStringList files;
    QDirIterator it(codexHome + QStringLiteral("/automations"), QDir::AllEntries | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == u"automation.toml") {
            files.append(path);
        }
    }
    // The file system's order is arbitrary; a sorted walk makes "the later file wins" repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

CodexAutomationStore::CodexAutomationStore(const Clock& clock, QObject* parent)
    : CodexAutomationStore(clock, &CodexAutomationStore::load, parent)
{
}

CodexAutomationStore::CodexAutomationStore(const Clock& clock, Loader loader, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_loader(std::move(loader))
{
}

CodexAutomationStore::~CodexAutomationStore() = default;

QString CodexAutomationStore::codexHome()
{
    if (!qEnvironmentVariableIsEmpty("CODEX_HOME")) {
        return expandTilde(qEnvironmentVariable("CODEX_HOME"));
    }
    return QDir::homePath() + QStringLiteral("/.codex");
}

CodexAutomationStore::LoadResult CodexAutomationStore::load(const QString& codexHome, const QDateTime& now,
                                                             const QTimeZone& zone)
{
    LoadResult result;
    QHash<QString, CodexAutomation> byID;
    QStringList order;
    const auto put = [&](CodexAutomation automation) {
        if (!byID.contains(automation.id)) {
            order.append(automation.id);
        }
        byID.insert(automation.id, std::move(automation));
    };

    for (const QString& path : definitionFiles(codexHome)) {
        QString error;
        if (std::optional<CodexAutomation> automation = CodexDefinitionFile::parseAutomation(path, zone, &error)) {
            put(std::move(*automation));
        } else {
            qCWarning(codexStoreLog) << "Skipping unreadable Codex definition" << path;
            result.error = error;
        }
    }

    const QString databasePath = CodexDatabase::databasePath(codexHome);
    try {
        for (CodexAutomation& automation : CodexDatabase::loadAutomations(codexHome, byID, zone)) {
            put(std::move(automation));
        }
    } catch (const DatabaseError& error) {
        qCWarning(codexStoreLog) << "Codex database not readable:" << error.message();
        result.error = CodexDatabase::describeReadFailure(databasePath, error);
    }

    // The instant as a plain number: comparing local-time QDateTimes would convert both on every call.
    struct Entry
    {
        qint64 nextRunMs;
        CodexAutomation automation;
    };
    std::vector<Entry> entries;
    entries.reserve(order.size());
    for (const QString& id : std::as_const(order)) {
        CodexAutomation& automation = byID[id];
        const std::optional<QDateTime> nextRun = automation.nextRun(now, zone);
        // No next run sorts as the distant future.
        const qint64 key = nextRun ? nextRun->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        entries.push_back(Entry{key, std::move(automation)});
    }
    // One collator per load: QCollator is not to be shared between threads.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& l, const Entry& r) {
        if (l.nextRunMs != r.nextRunMs) {
            return l.nextRunMs < r.nextRunMs;
        }
        return collator.compare(l.automation.name, r.automation.name) < 0;
    });
    result.automations.reserve(static_cast<qsizetype>(entries.size()));
    for (Entry& entry : entries) {
        result.automations.append(std::move(entry.automation));
    }
    return result;
}

void CodexAutomationStore::reload()
{
    // Home, "now" and the zone are read here, on the main thread; the worker only gets values.
    BackgroundTask::runNewest(
        this, m_newestLoad,
        [loader = m_loader, home = codexHome(), now = m_clock.now(), zone = m_clock.timeZone()] {
            return loader(home, now, zone);
        },
        [this](Outcome<LoadResult> outcome) {
            publish(outcome.ok() ? std::move(*outcome.value) : LoadResult{{}, outcome.error});
        },
        loadPool());
}

void CodexAutomationStore::toggleAutomation(const CodexAutomation& automation)
{
    const QString failure =
        CodexStatusWriter::updateAutomationStatus(automation, CodexStatusWriter::toggledStatus(automation), m_clock);
    if (failure.isEmpty()) {
        reload();
    } else {
        setError(failure);
    }
}

void CodexAutomationStore::publish(LoadResult result)
{
    m_automations = std::move(result.automations);
    emit automationsChanged();
    setError(std::move(result.error));
}

void CodexAutomationStore::setError(std::optional<QString> error)
{
    if (m_error == error) {
        return;
    }
    m_error = std::move(error);
    emit errorChanged();
}

} // namespace velmora
