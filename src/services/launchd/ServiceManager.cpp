/*
 * Manages launchd agents of the current user and keeps three places in step: the database record,
 * the plist files and launchd itself, reached by running launchctl. Operations that change a
 * registered service take a file lock in the services folder, reread the stored record and then
 * act; the `Unlocked` helpers expect that lock to be held. Own services have a generated plist,
 * copied to LaunchAgents for starting at login, while imported ones keep the user's plist, whose
 * label is checked before use. Records are saved after the file and launchctl steps, so a failure
 * there leaves the record unchanged. Failures surface as exceptions.
 */
#include "services/launchd/ServiceManager.h"

#include "core/files/AtomicFile.h"
#include "core/files/Paths.h"
#include "core/files/RegularFile.h"
#include "core/launchd/LaunchAgentRules.h"
#include "core/launchd/LaunchctlOutput.h"
#include "core/launchd/PlistCodec.h"
#include "core/launchd/ServiceDefinition.h"
#include "core/launchd/ServiceError.h"
#include "core/launchd/Utf8Repair.h"
#include "services/launchd/ServiceProcessRunner.h"
#include "storage/DatabaseService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(managerLog, "com.velmora.ServiceManager")

constexpr qint64 rotationSize = 10'485'760;
// Upper bound in bytes of what logTail() returns from the end of a log.
constexpr qint64 logWindow = 65'536;

// The default argument is evaluated at the call, so errno is captured before the message is built.
// Call this directly after the failed system call, with nothing in between that could change
// errno.
ServicePlatformError errnoError(const QString& what, const QString& path, int error = errno)
{
    return ServicePlatformError(what + u' ' + path + QStringLiteral(": ")
                                + QString::fromLocal8Bit(std::strerror(error)));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A dangling symlink counts as present. A write or removal at such a path therefore goes through
// verifyOwnedPlist(), whose stat fails and throws, instead of treating the place as free.
bool existsNoFollow(const QString& path)
{
    struct stat st{};
    return ::lstat(encoded(path).constData(), &st) == 0;
}

/** Symbolic links resolved; a missing tail stays as written, so such paths still compare. */
QString resolved(const QString& path)
{
    std::error_code error;
    const std::filesystem::path result =
        std::filesystem::weakly_canonical(std::filesystem::path(encoded(path).toStdString()), error);
    // If the links cannot be resolved, for example because they form a loop, the path is merely
    // cleaned as text, so callers still get something they can compare.
    if (error) {
        return QDir::cleanPath(path);
    }
    return QFile::decodeName(QByteArray::fromStdString(result.string()));
}

/** A whole regular file; a FIFO or device in its place is refused, never waited on. */
QByteArray readAll(const QString& path)
{
    constexpr qint64 limit = 16 * 1024 * 1024;
    const RegularFileRead read = readRegularFile(path, limit);
    if (!read.ok()) {
        throw ServicePlatformError(read.description(path));
    }
    return read.bytes;
}

// writeFileAtomically() reports a failure as text, with an empty text for success; this turns the
// text into an exception. The default mode gives access to the owner alone.
void writeAtomically(const QString& path, const QByteArray& bytes, mode_t mode = 0600)
{
    const QString failure = writeFileAtomically(path, bytes, mode);
    if (!failure.isEmpty()) {
        throw ServicePlatformError(failure);
    }
}

QByteArray xmlBytes(const Plist& plist)
{
    return QByteArray::fromStdString(writePlistXml(plist));
}

/** A side file: a missing one is the empty set; anything but an array of strings is an error. */
QSet<QString> readStringSet(const QString& path)
{
    if (!existsNoFollow(path)) {
        return {};
    }
    const QByteArray bytes = readAll(path);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        throw ServicePlatformError(QStringLiteral("Cannot decode ") + path + QStringLiteral(": not a JSON array"));
    }
    QSet<QString> result;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString()) {
            throw ServicePlatformError(QStringLiteral("Cannot decode ") + path
                                       + QStringLiteral(": an element is not a string"));
        }
        result.insert(value.toString());
    }
    return result;
}

void writeStringSet(const QString& path, const QSet<QString>& values)
{
    // QSet has no fixed iteration order; sorting makes equal sets produce equal files.
    QStringList sorted(values.cbegin(), values.cend());
    std::sort(sorted.begin(), sorted.end());
    writeAtomically(path, QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact));
}

/** The services lock: one new descriptor per operation, unlocked and closed on every way out. */
class ServiceLock
{
public:
    explicit ServiceLock(const QString& path)
    {
        // The lock file is created on first use and stays on disk afterwards. O_NOFOLLOW refuses a
        // symlink in its place. O_CLOEXEC keeps launchctl and lsof from inheriting the descriptor:
        // an inherited copy shares the lock and could keep it held if this process died.
        m_fd = ::open(encoded(path).constData(), O_RDWR | O_NOFOLLOW | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            throw ServiceError(QStringLiteral("サービス制御用ロックを開けません。"));
        }
        // LOCK_NB makes a second operation fail at once instead of queueing. The lock belongs to
        // the open file description, so another ServiceLock in the same process is refused too,
        // and a nested withLock() throws the busy error.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            throw ServiceError(QStringLiteral("別のサービス操作を実行中です。少し待ってから再試行してください。"));
        }
    }
    ~ServiceLock()
    {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    // A copy would unlock and close the same descriptor a second time.
    ServiceLock(const ServiceLock&) = delete;
    ServiceLock& operator=(const ServiceLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace

// The database is held by pointer and must outlive the manager. Without an explicit directory the
// services folder lies beside the database file: "/a/velmora.db" gives "/a/Services". The launchd
// domain is the user's graphical session, such as "gui/501".
ServiceManager::ServiceManager(DatabaseService& database, std::shared_ptr<const ServiceProcessRunning> runner,
                               QString home, QString launchctl, std::optional<QString> directory, Waits waits)
    : m_database(&database)
    , m_runner(std::move(runner))
    , m_home(std::move(home))
    , m_directory(directory ? *directory : QFileInfo(database.dbPath()).dir().filePath(QStringLiteral("Services")))
    , m_domain(QStringLiteral("gui/") + QString::number(::getuid()))
    , m_launchctl(std::move(launchctl))
    , m_waits(waits)
{
}

ServiceManager ServiceManager::standard(DatabaseService& database, const QString& home, const QString& launchctl)
{
    return ServiceManager(database, std::make_shared<ServiceProcessRunner>(), home, launchctl);
}

// ---- locations -----------------------------------------------------------------------------------

QString ServiceManager::launchAgents() const
{
    return m_home + QStringLiteral("/Library/LaunchAgents");
}

// An own service can have two plists of the same file name. This one sits where launchd does not
// look by itself and serves starts by hand; loginPlist() is the copy launchd picks up at login.
QString ServiceManager::privatePlist(const ManagedService& service) const
{
    return m_directory + u'/' + service.label() + QStringLiteral(".plist");
}

QString ServiceManager::loginPlist(const ManagedService& service) const
{
    return launchAgents() + u'/' + service.label() + QStringLiteral(".plist");
}

// The file name is built from the id and not from the name, so renaming a service keeps its logs.
QString ServiceManager::outputPath(const ManagedService& service, bool errorStream) const
{
    return m_directory + QStringLiteral("/Logs/") + service.id
           + (errorStream ? QStringLiteral(".stderr.log") : QStringLiteral(".stdout.log"));
}

// The log paths become part of the definition, so both streams land in the files that logTail()
// reads and writeDefinition() rotates.
Plist ServiceManager::definition(const ManagedService& service) const
{
    return ServiceDefinition::definition(service, m_home, outputPath(service, false), outputPath(service, true));
}

// The form launchctl expects for one job: domain, slash, label, as in "gui/501/some.label".
QString ServiceManager::target(const ManagedService& service) const
{
    return m_domain + u'/' + service.label();
}

// ---- core ----------------------------------------------------------------------------------------

template <typename Body>
auto ServiceManager::withLock(Body&& body) const
{
    // The folder has to exist before the lock file can be created in it. The lock is released when
    // the body returns or throws. The body must not call a method that takes the lock itself, such
    // as hiddenServiceIDs() or importAgent().
    ensureDirectory(m_directory);
    const ServiceLock lock(m_directory + QStringLiteral("/control.lock"));
    return body();
}

void ServiceManager::ensureDirectory(const QString& path) const
{
    const QString failure = createPrivateFolders(path);
    if (!failure.isEmpty()) {
        throw ServicePlatformError(failure);
    }
}

// Uses nothing but the id of the argument; the rest comes from the database, so a call made from
// an outdated list still acts on the present record. The stored record is validated before it is
// used to build paths and launchctl targets. An id that is no longer stored throws.
ManagedService ServiceManager::current(const ManagedService& service) const
{
    for (const ManagedService& stored : m_database->fetchServices()) {
        if (stored.id == service.id) {
            stored.validate();
            return stored;
        }
    }
    throw ServiceError(QStringLiteral("このサービスは登録されていません。一覧を更新してください。"));
}

void ServiceManager::checkDirectory(const ManagedService& service) const
{
    if (!QFileInfo(service.workingDirectory).isDir()) {
        throw ServiceError(QStringLiteral("作業フォルダが存在しません：") + service.workingDirectory);
    }
}

// An edit passes its own id so that the record does not clash with itself; a new record passes
// nullopt. Names are compared without regard to case, so "Web" and "web" clash, while labels must
// match exactly. Ports clash when both services have one and they are equal; two services without
// a port do not.
void ServiceManager::checkUnique(const ManagedService& service, const std::optional<QString>& excludingID) const
{
    for (const ManagedService& stored : m_database->fetchServices()) {
        if (excludingID && stored.id == *excludingID) {
            continue;
        }
        const bool clash = stored.id == service.id
                           || QString::compare(stored.name, service.name, Qt::CaseInsensitive) == 0
                           || stored.label() == service.label()
                           || (stored.port && service.port && *stored.port == *service.port);
        if (clash) {
            throw ServiceError(QStringLiteral("同じ名前、ポート、launchdラベルのサービスがすでに登録されています。"));
        }
    }
}

// Labels of imported agents that were removed from the list. Their plists stay in LaunchAgents, so
// without this set autoImportAgents() would bring them back on its next run.
QSet<QString> ServiceManager::excludedAgents() const
{
    return readStringSet(m_directory + QStringLiteral("/excluded-agents.json"));
}

// Stores a record and nothing else: no plist is written and launchd is not contacted. The plist is
// created by the first start or by turning on start at login.
void ServiceManager::registerService(const ManagedService& service) const
{
    withLock([&] {
        service.validate();
        // A new record cannot claim start at login, because its login copy does not exist yet;
        // setAutoStart() writes that copy and then sets the flag.
        if (service.isImported() || service.autoStart) {
            throw ServiceError(QStringLiteral(
                "既存のエージェントは読み込み機能を使ってください。ログイン時の起動は登録後に有効にできます。"));
        }
        checkDirectory(service);
        checkUnique(service, std::nullopt);
        m_database->saveService(service);
    });
}

// Hiding changes a side file and leaves the record, the plists and launchd alone. The read and the
// write happen under one lock, so two changes cannot overwrite each other. Hiding a service twice,
// or showing one that is not hidden, leaves the set as it was.
void ServiceManager::setHidden(const ManagedService& service, bool hidden) const
{
    withLock([&] {
        const ManagedService stored = current(service);
        // Read here, not through hiddenServiceIDs(): the lock is not re-entrant.
        const QString path = m_directory + QStringLiteral("/hidden-services.json");
        QSet<QString> ids = readStringSet(path);
        if (hidden) {
            ids.insert(stored.id);
        } else {
            ids.remove(stored.id);
        }
        ensureDirectory(m_directory);
        writeStringSet(path, ids);
    });
}

QSet<QString> ServiceManager::hiddenServiceIDs() const
{
    return withLock([&] { return readStringSet(m_directory + QStringLiteral("/hidden-services.json")); });
}

// ---- queries -------------------------------------------------------------------------------------

ServiceProcessResult ServiceManager::launchctl(const QStringList& arguments) const
{
    return m_runner->run(m_launchctl, arguments);
}

// For subcommands where a non-zero exit is an error. Needs at least one argument, since the
// message names the subcommand. Where a non-zero exit can be an answer, as with `print`, call
// launchctl() and judge the status.
void ServiceManager::checkedLaunchctl(const QStringList& arguments) const
{
    const ServiceProcessResult result = launchctl(arguments);
    if (result.status != 0) {
        throw ServiceError(QStringLiteral("launchctl ") + arguments.first() + QStringLiteral("に失敗しました（")
                           + QString::number(result.status) + QStringLiteral("）：") + result.output);
    }
}

// True means launchd holds the label as disabled, false that it is explicitly enabled, and an
// empty result that there is no override to go by. In the last case callers fall back on the
// plist's Disabled key or take the service as not disabled.
std::optional<bool> ServiceManager::disabledOverride(const QString& label) const
{
    const ServiceProcessResult result = launchctl({QStringLiteral("print-disabled"), m_domain});
    return LaunchctlOutput::disabledOverride(label, result.status, result.output);
}

QList<qint32> ServiceManager::listenerPIDs(qint64 port) const
{
    // The options ask for bare process ids of TCP listeners on the port, without warnings and
    // without host or port name lookups. lsof also exits with a non-zero status when it finds
    // nothing, so the status goes to the parser together with the output instead of being treated
    // as a failure here.
    const ServiceProcessResult result =
        m_runner->run(QLatin1String(ServiceDefinition::lsofPath),
                      {QStringLiteral("-w"), QStringLiteral("-nP"), QStringLiteral("-iTCP:") + QString::number(port),
                       QStringLiteral("-sTCP:LISTEN"), QStringLiteral("-t")});
    return LaunchctlOutput::listenerPIDs(static_cast<int>(port), result.status, result.output);
}

// launchd knows a job by its label alone, so a job with the right label may have been loaded from
// a different plist. Comparing the path it was loaded from keeps start and stop away from such a
// job.
void ServiceManager::verifyLoadedPath(const ManagedService& service, const QString& output) const
{
    const std::optional<QString> path = LaunchctlOutput::field(QStringLiteral("path"), output);
    if (!path) {
        throw ServiceError(QStringLiteral("読み込まれたLaunchAgentのパスを確認できません。"));
    }
    // Both sides are resolved before the comparison, because one folder can be spelled in two ways
    // through a link, as with "/tmp" and "/private/tmp".
    const QString loaded = resolved(*path);
    // An own service may be loaded from either copy: the private one after a start by hand, the
    // login one after a login.
    const QStringList candidates = service.isImported() ? QStringList{*service.importedPlistPath}
                                                        : QStringList{privatePlist(service), loginPlist(service)};
    for (const QString& candidate : candidates) {
        if (resolved(candidate) == loaded) {
            return;
        }
    }
    throw ServiceError(QStringLiteral("このラベルは別のplistから読み込まれています。操作は行っていません。"));
}

// ---- agent files ---------------------------------------------------------------------------------

QString ServiceManager::allowedImportURL(const QString& path) const
{
    // Links are resolved before the folder is checked, so a link inside LaunchAgents that points
    // elsewhere is refused, as is a file in a subfolder. The last condition refuses a file named
    // just ".plist", whose dot is at index 0; "a.plist" has it at index 1. Callers get the
    // resolved path back.
    const QString file = resolved(expandTilde(path));
    const QFileInfo info(file);
    if (info.dir().path() != resolved(launchAgents()) || info.suffix() != QStringLiteral("plist")
        || info.fileName().lastIndexOf(u'.') <= 0) {
        throw ServiceError(QStringLiteral(
            "~/Library/LaunchAgents直下のplistを読み込んでください。システムエージェントには対応していません。"));
    }
    return file;
}

Plist ServiceManager::readPlistFile(const QString& path) const
{
    struct stat st{};
    // stat follows links, so what counts is the file a link leads to. A size equal to the limit is
    // still accepted.
    if (::stat(encoded(path).constData(), &st) != 0) {
        throw errnoError(QStringLiteral("Cannot inspect"), path);
    }
    if (!S_ISREG(st.st_mode) || st.st_size > LaunchAgentRules::sizeLimit) {
        throw ServiceError(QStringLiteral("1 MB未満の通常のplistファイルを指定してください。"));
    }
    // Judged again on what is opened: the path may have been replaced since the stat.
    const RegularFileRead read = readRegularFile(path, LaunchAgentRules::sizeLimit);
    if (read.status == RegularFileRead::Status::Missing || read.status == RegularFileRead::Status::Failed) {
        throw ServicePlatformError(read.description(path));
    }
    if (!read.ok()) {
        throw ServiceError(QStringLiteral("1 MB未満の通常のplistファイルを指定してください。"));
    }
    const QByteArray& bytes = read.bytes;
    Plist plist = readPlist(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!plist.isDictionary()) {
        throw ServiceError(QStringLiteral("LaunchAgentのplistが正しくありません。"));
    }
    return plist;
}

// The location and label are checked on every use, since the user can edit or replace the file
// between two operations. With a changed label, later launchctl calls would address a different
// job from the one the file describes.
Plist ServiceManager::validatedImportedPlist(const ManagedService& service, const QString& path) const
{
    const Plist plist = readPlistFile(allowedImportURL(path));
    if (LaunchAgentRules::importedLabel(plist) != service.label()) {
        throw ServiceError(QStringLiteral("読み込んだLaunchAgentのラベルが変更されています。"));
    }
    return plist;
}

// ---- definition and logs -------------------------------------------------------------------------

void ServiceManager::writeDefinition(const ManagedService& service, bool rotateLogs) const
{
    // The folder has to be there before launchd opens the log files named in the definition.
    ensureDirectory(m_directory + QStringLiteral("/Logs"));
    writeOwnedPlist(xmlBytes(definition(service)), privatePlist(service), service);
    for (const bool errorStream : {false, true}) {
        const QString log = outputPath(service, errorStream);
        struct stat st{};
        if (::lstat(encoded(log).constData(), &st) != 0) {
            // No log yet, which is normal before the first start; there is nothing to check or
            // rotate.
            if (errno == ENOENT) {
                continue;
            }
            throw errnoError(QStringLiteral("Cannot inspect"), log);
        }
        // lstat does not follow links, so a symlink in place of a log ends up here as well. The
        // check runs even when no rotation is asked for, so a start stops before launchd is told
        // to write there.
        if (!S_ISREG(st.st_mode)) {
            throw ServiceError(QStringLiteral("サービスログのパスを安全に読み込めません。"));
        }
        // Rotation is asked for when the service is not loaded: a running process would keep
        // writing into the renamed file through its open descriptor. A log of 10,485,760 bytes
        // stays, one byte more moves it to ".previous". One earlier log is kept per stream, and
        // the older one is lost.
        if (rotateLogs && st.st_size > rotationSize) {
            const QString previous = log + QStringLiteral(".previous");
            if (::unlink(encoded(previous).constData()) != 0 && errno != ENOENT) {
                throw errnoError(QStringLiteral("Cannot remove"), previous);
            }
            if (::rename(encoded(log).constData(), encoded(previous).constData()) != 0) {
                throw errnoError(QStringLiteral("Cannot rotate"), log);
            }
        }
    }
}

// Both the id and the label inside the file must match. A plist the user put in LaunchAgents under
// the same file name lacks the id key and is refused, so it is neither overwritten nor deleted.
void ServiceManager::verifyOwnedPlist(const QString& path, const ManagedService& service) const
{
    const Plist plist = readPlistFile(path);
    const Plist* id = plist.find("VelmoraServiceID");
    const Plist* label = plist.find("Label");
    if (id == nullptr || !id->isString() || QString::fromStdString(id->text) != service.id || label == nullptr
        || !label->isString() || QString::fromStdString(label->text) != service.label()) {
        throw ServiceError(QStringLiteral("このサービスが所有していないplistの上書き・削除は行いません。"));
    }
}

// The service given here is the one expected to own the file already in place, which need not be
// the state the bytes describe: update() writes an edited definition while checking against the
// stored record. A free path needs no check.
void ServiceManager::writeOwnedPlist(const QByteArray& bytes, const QString& path, const ManagedService& service) const
{
    if (existsNoFollow(path)) {
        verifyOwnedPlist(path, service);
    }
    writeAtomically(path, bytes, 0600);
}

// A missing file counts as done, so callers can remove both plists without asking which exist, and
// repeat a removal that failed halfway.
void ServiceManager::removeOwnedPlist(const QString& path, const ManagedService& service) const
{
    if (!existsNoFollow(path)) {
        return;
    }
    verifyOwnedPlist(path, service);
    if (::unlink(encoded(path).constData()) != 0) {
        throw errnoError(QStringLiteral("Cannot remove"), path);
    }
}

// Reads without taking the services lock, so a log can be viewed while another operation runs. The
// flag in the result is true when the text is log content and false when it is a message shown in
// its place.
ServiceManager::LogTail ServiceManager::logTail(const ManagedService& service, bool errorStream) const
{
    service.validate();
    QString path;
    if (service.isImported()) {
        // An imported agent writes wherever its own plist says, so the path is read from the file
        // each time and not from the record.
        const Plist plist = validatedImportedPlist(service, *service.importedPlistPath);
        const Plist* value = plist.find(errorStream ? "StandardErrorPath" : "StandardOutPath");
        if (value == nullptr || !value->isString()) {
            return {QStringLiteral("このLaunchAgentには") + (errorStream ? QStringLiteral("標準エラー") : QStringLiteral("標準出力"))
                        + QStringLiteral("のファイルが設定されていません。"),
                    false};
        }
        path = QString::fromStdString(value->text);
        // A relative path would be looked up from this application's working directory, which says
        // nothing about where the agent writes.
        if (!path.startsWith(u'/')) {
            throw ServiceError(QStringLiteral("ログのパスは絶対パスで指定してください。"));
        }
    } else {
        path = outputPath(service, errorStream);
    }
    // Judged before it is opened: the application never opens a FIFO, socket or device, not even to look.
    // An agent whose output is a FIFO waits in its open for a reader, and a reader here for a moment would
    // let it go ahead and then die of SIGPIPE on its first write.
    const OpenedRegularFile file = openRegularFile(path);
    switch (file.status) {
    case RegularFileRead::Status::Read:
        break;
    case RegularFileRead::Status::Missing:
        return {QStringLiteral("出力はまだありません。"), false};
    case RegularFileRead::Status::Folder:
    case RegularFileRead::Status::NotRegular:
        throw ServiceError(QStringLiteral("通常のログファイルだけを読み込めます。"));
    default:
        throw ServiceError(QStringLiteral("ログファイルを開けません。"));
    }
    const int fd = file.fd;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) {
        throw errnoError(QStringLiteral("Cannot seek"), path);
    }
    // Where the tail begins: a log of 100,000 bytes is read from offset 34,464, while one of
    // 65,536 bytes or fewer is read whole.
    const off_t start = size <= logWindow ? 0 : size - logWindow;
    std::string bytes(static_cast<std::size_t>(size - start), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // pread takes its own offset, so it does not matter that lseek left the position at the
        // end. One call may return less than asked for, hence the loop.
        const ssize_t n = ::pread(fd, bytes.data() + filled, bytes.size() - filled, start + static_cast<off_t>(filled));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw errnoError(QStringLiteral("Cannot read"), path);
        }
        // The log became shorter after it was measured; what has been read so far is kept.
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    // Cuts the zero bytes left over when the loop ended early.
    bytes.resize(filled);
    // The window can begin in the middle of a multi-byte character, and a program may write bytes
    // that are not UTF-8; the repair makes the text convertible in both cases.
    return {QString::fromStdString(repairUtf8(bytes)), true};
}

// ---- lifecycle -----------------------------------------------------------------------------------

ServiceStatus ServiceManager::status(const ManagedService& service) const
{
    service.validate();
    // Combines three sources: launchd for the job, lsof for the port, and the plist with its
    // override for start at login. It changes nothing, and the start, stop, update and removal
    // paths rely on it before they act.
    const ServiceProcessResult printed = launchctl({QStringLiteral("print"), target(service)});
    bool loaded = false;
    // Exit statuses 113 and 3 are read as "launchd has no such job", which is an ordinary stopped
    // service; stopUnlocked() waits for the same two. Other non-zero statuses throw, so that an
    // unknown state is not shown as stopped.
    if (printed.status == 0) {
        loaded = true;
    } else if (printed.status != 113 && printed.status != 3) {
        throw ServiceError(service.label() + QStringLiteral("の状態を確認できません：") + printed.output);
    }
    ServiceStatus status;
    status.loaded = loaded;
    if (loaded) {
        // Comes before the fields are used: the process id and exit code of a job loaded from
        // another plist would say nothing about this service.
        verifyLoadedPath(service, printed.output);
        const std::optional<qint64> pid = LaunchctlOutput::integer(QStringLiteral("pid"), printed.output);
        // A number that cannot be a process id, such as 0, is dropped, and the service then counts
        // as loaded but without a process.
        if (pid && *pid >= 1 && *pid <= std::numeric_limits<qint32>::max()) {
            status.pid = static_cast<qint32>(*pid);
        }
        status.lastExitCode = LaunchctlOutput::integer(QStringLiteral("last exit code"), printed.output);
    }
    if (service.port) {
        status.listenerPIDs = listenerPIDs(*service.port);
    }
    if (service.isImported()) {
        const Plist plist = validatedImportedPlist(service, *service.importedPlistPath);
        const std::optional<bool> disabled = disabledOverride(service.label());
        // launchd's override wins over the plist's own Disabled key: with the key set and an
        // override that enables the label, the agent does start at login.
        status.autoStart = disabled ? !*disabled : !LaunchAgentRules::disabledKey(plist);
    } else {
        const std::optional<bool> disabled = disabledOverride(service.label());
        // An own service needs both its login copy and no override that disables it. Comparing the
        // optional with true lets "no override" pass as not disabled.
        status.autoStart = existsNoFollow(loginPlist(service)) && disabled != true;
    }
    // The order of the tests decides the state. A listener without a process of ours comes first,
    // so it means External even if the job is loaded. A loaded job without a process is Waiting
    // when its last exit code is 0 or unknown, and Failed with a code such as 1. With a process it
    // is Running, and a port nobody listens on yet merely adds a hint.
    if (!status.pid && !status.listenerPIDs.isEmpty()) {
        status.state = ServiceStatus::State::External;
        status.detail = QStringLiteral(
            "このポートはすでに使用中です。使用中のプロセスを停止してから開始してください。Velmoraから強制終了はしません。");
    } else if (!status.pid && !loaded) {
        status.state = ServiceStatus::State::Stopped;
    } else if (!status.pid && (!status.lastExitCode || *status.lastExitCode == 0)) {
        status.state = ServiceStatus::State::Waiting;
    } else if (!status.pid) {
        status.state = ServiceStatus::State::Failed;
    } else {
        status.state = ServiceStatus::State::Running;
        if (service.port && status.listenerPIDs.isEmpty()) {
            status.detail = QStringLiteral("プロセスは実行中ですが、設定したTCPポートはまだ待受を開始していません。起動ログを確認してください。");
        }
    }
    return status;
}

ServiceStatus ServiceManager::startUnlocked(const ManagedService& service) const
{
    // Besides giving the current state, this throws when the label is loaded from a foreign plist,
    // before any file is written.
    const ServiceStatus before = status(service);
    // A running service is returned as it is: its plist is not rewritten and its logs are not
    // rotated, so starting twice is harmless.
    if (before.pid) {
        return before;
    }
    // Without a process of our own, the listener belongs to something else. The start is refused
    // before any file or launchd state changes.
    if (!before.listenerPIDs.isEmpty()) {
        QStringList ids;
        for (const qint32 pid : before.listenerPIDs) {
            ids.append(QString::number(pid));
        }
        throw ServiceError(QStringLiteral("ポート") + QString::number(service.port.value_or(0)) + QStringLiteral("はPID ")
                           + ids.join(QStringLiteral(", ")) + QStringLiteral("が使用中です。開始・停止は行っていません。"));
    }
    QString plist;
    bool redisable = false;
    if (service.isImported()) {
        validatedImportedPlist(service, *service.importedPlistPath);
        plist = *service.importedPlistPath;
        // launchd does not bootstrap a disabled job, so an imported agent that is off at login is
        // enabled for the start and disabled again afterwards. Otherwise a start by hand would
        // also turn on its start at login.
        redisable = before.autoStart == false;
    } else {
        checkDirectory(service);
        // The definition is regenerated from the record on this path, so the plist matches what is
        // stored even if it was deleted meanwhile.
        writeDefinition(service, !before.loaded);
        plist = privatePlist(service);
    }
    const std::optional<bool> disabled = disabledOverride(service.label());
    // The second condition covers an agent turned off by the Disabled key in its plist, for which
    // launchd reports no override. An own service enabled here stays enabled.
    if (disabled == true || redisable) {
        checkedLaunchctl({QStringLiteral("enable"), target(service)});
    }
    try {
        // A loaded job without a process is started in place, since bootstrapping a label that is
        // already loaded fails. kickstart runs the definition launchd already holds, while
        // bootstrap reads the plist.
        if (before.loaded) {
            checkedLaunchctl({QStringLiteral("kickstart"), target(service)});
        } else {
            checkedLaunchctl({QStringLiteral("bootstrap"), m_domain, QFileInfo(plist).absoluteFilePath()});
        }
    } catch (...) {
        // Restores the disabled state after a failed start. A failure of this step is logged and
        // not thrown, so the caller gets the original error.
        if (redisable) {
            try {
                checkedLaunchctl({QStringLiteral("disable"), target(service)});
            } catch (const std::exception& error) {
                qCWarning(managerLog, "Could not disable %s again: %s", qUtf8Printable(service.label()), error.what());
            }
        }
        throw;
    }
    if (redisable) {
        // Disabling leaves the job that was just loaded alone; it affects whether launchd loads
        // the agent at a later login.
        checkedLaunchctl({QStringLiteral("disable"), target(service)});
    }
    return status(service);
}

void ServiceManager::stopUnlocked(const ManagedService& service) const
{
    // Also checks where the job was loaded from, so bootout is not sent to a job that another
    // plist defines under the same label.
    const ServiceStatus before = status(service);
    if (before.loaded) {
        checkedLaunchctl({QStringLiteral("bootout"), target(service)});
        // bootout can return while the job is still shutting down. Waiting until launchd no longer
        // knows the label matters for restart(), whose bootstrap would otherwise meet the old job.
        const auto deadline = std::chrono::steady_clock::now() + m_waits.limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const ServiceProcessResult printed = launchctl({QStringLiteral("print"), target(service)});
            if (printed.status == 113 || printed.status == 3) {
                return;
            }
            if (printed.status != 0) {
                throw ServiceError(QStringLiteral("停止を確認できませんでした：") + printed.output);
            }
            std::this_thread::sleep_for(m_waits.poll);
        }
        // The time limit ended the wait, not the shutdown: the bootout is not taken back, and
        // launchd may still finish it.
        throw ServiceError(QStringLiteral("launchdがサービスを停止中です。状態を更新してから再起動してください。"));
    }
    // Not loaded, yet the port is in use: the process is not under this agent, so it is reported
    // and left running. With neither a job nor a listener, stopping does nothing and succeeds.
    if (!before.listenerPIDs.isEmpty()) {
        throw ServiceError(QStringLiteral(
            "このプロセスは、このLaunchAgentでは管理されていません。現在の管理元から先に停止してください。"));
    }
}

ServiceStatus ServiceManager::start(const ManagedService& service) const
{
    return withLock([&] { return startUnlocked(current(service)); });
}

void ServiceManager::stop(const ManagedService& service) const
{
    withLock([&] { stopUnlocked(current(service)); });
}

ServiceStatus ServiceManager::restart(const ManagedService& service) const
{
    // One lock spans both halves, so no other operation can slip in between the stop and the
    // start.
    return withLock([&] {
        const ManagedService stored = current(service);
        stopUnlocked(stored);
        // The port can stay in use for a moment after the job is gone, for example while a child
        // process exits, and startUnlocked() refuses a port in use. If the limit passes, the loop
        // simply ends and startUnlocked() reports the process ids. The limit is counted anew here,
        // so a restart can wait for about twice its length.
        if (stored.port) {
            const auto deadline = std::chrono::steady_clock::now() + m_waits.limit;
            while (!listenerPIDs(*stored.port).isEmpty() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(m_waits.poll);
            }
        }
        return startUnlocked(stored);
    });
}

void ServiceManager::setAutoStart(const ManagedService& service, bool enabled) const
{
    withLock([&] {
        const ManagedService stored = current(service);
        // For an imported agent just launchd's override changes; the user's plist is not
        // rewritten.
        if (stored.isImported()) {
            validatedImportedPlist(stored, *stored.importedPlistPath);
            checkedLaunchctl({enabled ? QStringLiteral("enable") : QStringLiteral("disable"), target(stored)});
        } else if (enabled) {
            checkDirectory(stored);
            // The private plist is written first and its bytes are then copied, which keeps the
            // two files identical. Logs are not rotated, because the service may be running.
            writeDefinition(stored, false);
            ensureDirectory(launchAgents());
            writeOwnedPlist(readAll(privatePlist(stored)), loginPlist(stored), stored);
            try {
                // An override left from earlier would keep launchd from loading the new login
                // copy.
                if (disabledOverride(stored.label()) == true) {
                    checkedLaunchctl({QStringLiteral("enable"), target(stored)});
                }
            } catch (...) {
                // The login copy is taken away again, so a failed call does not leave a service
                // that starts at login while its record says otherwise.
                try {
                    removeOwnedPlist(loginPlist(stored), stored);
                } catch (const std::exception& error) {
                    qCWarning(managerLog, "Could not remove the login copy again: %s", error.what());
                }
                throw;
            }
        } else {
            // Removes the login copy alone. The private plist stays for starts by hand, and a
            // running service keeps running.
            removeOwnedPlist(loginPlist(stored), stored);
        }
        ManagedService updated = stored;
        updated.autoStart = enabled;
        // Saved once the files and launchd have accepted the change, so a failure above leaves the
        // old flag in the record.
        m_database->saveService(updated);
    });
}

// ---- update and removal --------------------------------------------------------------------------

void ServiceManager::update(const ManagedService& edited) const
{
    withLock([&] {
        const ManagedService stored = current(edited);
        // These three fields are changed by other operations, not by this form. A difference means
        // the edit began from an outdated record, and saving it would undo what happened since.
        if (edited.importedLabel != stored.importedLabel || edited.importedPlistPath != stored.importedPlistPath
            || edited.autoStart != stored.autoStart) {
            throw ServiceError(QStringLiteral("サービスを更新してから編集してください。"));
        }
        edited.validate();
        checkUnique(edited, stored.id);
        if (stored.isImported()) {
            // For an imported agent these values are derived from its plist, so changing them in
            // the record alone would make the two disagree; updateAgent() changes both. Name and
            // port can be edited here.
            if (edited.command != stored.command || edited.workingDirectory != stored.workingDirectory
                || edited.keepAlive != stored.keepAlive) {
                throw ServiceError(QStringLiteral("読み込んだコマンドを変更するには、元のplistを編集してください。"));
            }
        } else {
            // launchd keeps the definition it loaded, so an edit under a loaded job would leave
            // the plist and the running service different.
            if (status(stored).loaded) {
                throw ServiceError(QStringLiteral("コマンドや設定を編集する前にサービスを停止してください。"));
            }
            checkDirectory(edited);
            // A service that was never started has no plist yet and gets one at its first start.
            if (existsNoFollow(privatePlist(stored)) || stored.autoStart) {
                writeDefinition(edited, false);
            }
            // The login copy is updated as well, or the next login would start the old command.
            // Ownership is checked against the stored record, which is what the existing file was
            // written from.
            if (existsNoFollow(loginPlist(stored))) {
                writeOwnedPlist(xmlBytes(definition(edited)), loginPlist(stored), stored);
            }
        }
        m_database->saveService(edited);
    });
}

void ServiceManager::remove(const ManagedService& service) const
{
    withLock([&] {
        const ManagedService stored = current(service);
        if (stored.isImported()) {
            // Removing an imported agent leaves its plist and its job alone and takes just the
            // record away. The exclusion is written before the record is deleted: if the deletion
            // fails, the agent is still registered, and discover() skips registered labels anyway.
            QSet<QString> excluded = excludedAgents();
            excluded.insert(stored.label());
            ensureDirectory(m_directory);
            writeStringSet(m_directory + QStringLiteral("/excluded-agents.json"), excluded);
        } else {
            // Deleting the record of a loaded service would leave a job running that no entry in
            // the list could stop.
            if (status(stored).loaded) {
                throw ServiceError(QStringLiteral("削除する前にサービスを停止してください。"));
            }
            // Both removals check ownership and accept a missing file, so a removal that failed
            // halfway can be repeated. The logs are left on disk.
            removeOwnedPlist(loginPlist(stored), stored);
            removeOwnedPlist(privatePlist(stored), stored);
        }
        m_database->deleteService(stored);
    });
}

// ---- user LaunchAgents ---------------------------------------------------------------------------

QList<LaunchAgentCandidate> ServiceManager::discover() const
{
    // Lists the agents that could be imported, without taking the services lock or changing
    // anything. A missing folder means there are none.
    const QString folder = launchAgents();
    if (!QFileInfo(folder).isDir()) {
        return {};
    }
    QSet<QString> registered;
    for (const ManagedService& service : m_database->fetchServices()) {
        registered.insert(service.label());
    }
    std::error_code error;
    std::filesystem::directory_iterator it(encoded(folder).toStdString(), error);
    if (error) {
        throw ServicePlatformError(QStringLiteral("Cannot list ") + folder + QStringLiteral(": ")
                                   + QString::fromStdString(error.message()));
    }
    QList<LaunchAgentCandidate> candidates;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().string()));
        if (QFileInfo(name).suffix() != QStringLiteral("plist")) {
            continue;
        }
        // Path, size, format, label and arguments are checked by functions that throw, so one
        // unusable file is passed over without ending the listing.
        try {
            const QString path = allowedImportURL(folder + u'/' + name);
            const Plist plist = readPlistFile(path);
            const QString label = LaunchAgentRules::importedLabel(plist);
            const QStringList arguments = LaunchAgentRules::importedArguments(plist);
            if (!registered.contains(label)) {
                candidates.append({path, label, LaunchAgentRules::commandText(arguments)});
            }
        } catch (const std::exception&) {
            // Files that are not importable agents are simply not offered.
        }
    }
    if (error) {
        throw ServicePlatformError(QStringLiteral("Cannot list ") + folder + QStringLiteral(": ")
                                   + QString::fromStdString(error.message()));
    }
    // Compares UTF-8 bytes, so the order does not depend on the locale: "Z" comes before "a".
    // Entries with the same label keep their listing order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.label.toUtf8() < b.label.toUtf8();
    });
    return candidates;
}

QStringList ServiceManager::autoImportAgents() const
{
    // The lock is held for this read alone, because importAgent() takes it for each agent and a
    // nested lock is refused. A busy lock throws here, while in the loop below it becomes a
    // warning for that agent.
    const QSet<QString> excluded = withLock([&] { return excludedAgents(); });
    QStringList warnings;
    for (const LaunchAgentCandidate& candidate : discover()) {
        if (excluded.contains(candidate.label)) {
            continue;
        }
        try {
            // The label doubles as the name, and no port is set; both can be changed later through
            // update().
            importAgent(candidate.path, candidate.label, std::nullopt);
        } catch (const std::exception& error) {
            const QList<ManagedService> stored = m_database->fetchServices();
            // If the label is registered by now, another import got there first and the wanted
            // result exists, so the error is dropped.
            const bool importedMeanwhile = std::any_of(stored.cbegin(), stored.cend(), [&](const ManagedService& s) {
                return s.label() == candidate.label;
            });
            if (!importedMeanwhile) {
                warnings.append(candidate.label + QStringLiteral(": ") + QString::fromUtf8(error.what()));
            }
        }
    }
    return warnings;
}

// Creates a record for an existing plist without writing to the file or loading the job. The
// exclusion set is not consulted here, so an agent removed earlier can still be imported by hand.
ManagedService ServiceManager::importAgent(const QString& path, const QString& name, std::optional<qint64> port) const
{
    return withLock([&] {
        const QString file = allowedImportURL(path);
        const Plist plist = readPlistFile(file);
        const QString label = LaunchAgentRules::importedLabel(plist);
        const QStringList arguments = LaunchAgentRules::importedArguments(plist);
        const std::optional<bool> disabled = disabledOverride(label);
        ManagedService record;
        record.id = ManagedService::newId();
        record.name = name;
        record.command = LaunchAgentRules::commandText(arguments);
        record.workingDirectory = LaunchAgentRules::workingDirectory(plist).value_or(m_home);
        record.port = port;
        // The same rule as in status(): launchd's override first, then the plist's Disabled key.
        record.autoStart = disabled ? !*disabled : !LaunchAgentRules::disabledKey(plist);
        record.keepAlive = LaunchAgentRules::keepAliveFlag(plist);
        record.importedPlistPath = file;
        record.importedLabel = label;
        record.createdAt = QDateTime::currentDateTimeUtc();
        record.validate();
        checkUnique(record, std::nullopt);
        m_database->saveService(record);
        return record;
    });
}

QString ServiceManager::agentXML(const ManagedService& service) const
{
    if (!service.isImported()) {
        throw ServiceError(QStringLiteral("既存LaunchAgentを選んでください。"));
    }
    // The text is the parsed plist written out again, not the bytes of the file. updateAgent()
    // compares two texts made in this way, so a change in the file's layout or XML comments does
    // not count as a change.
    return QString::fromStdString(repairUtf8(writePlistXml(validatedImportedPlist(service, *service.importedPlistPath))));
}

void ServiceManager::updateAgent(const ManagedService& edited, const QString& xml, const QString& originalXML) const
{
    withLock([&] {
        const ManagedService stored = current(edited);
        if (!stored.isImported()) {
            throw ServiceError(QStringLiteral("既存LaunchAgentを選んでください。"));
        }
        // Checked first because launchd would go on with the old definition; the new one takes
        // effect at the next start.
        if (status(stored).loaded) {
            throw ServiceError(
                QStringLiteral("設定を保存する前にLaunchAgentを停止してください。保存後に「開始」で反映できます。"));
        }
        // Compares the file as it is now with the text the editor was opened with, so an edit made
        // elsewhere in the meantime is not overwritten. agentXML() takes no lock and can be called
        // from here.
        if (agentXML(stored) != originalXML) {
            throw ServiceError(QStringLiteral("元のplistが変更されました。編集画面を開き直してください。"));
        }
        const ServiceError invalid(QStringLiteral("有効なplistを入力してください。Labelは変更できません。"));
        const QByteArray text = xml.toUtf8();
        // Measured in UTF-8 bytes, as the file will be, and not in characters.
        if (text.size() > LaunchAgentRules::sizeLimit) {
            throw invalid;
        }
        Plist plist;
        try {
            plist = readPlist(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        } catch (const PlistError& error) {
            // The form says what is wanted; the parser's own reason, with its line and column, says where.
            throw ServiceError(invalid.message() + QStringLiteral(" 解析エラー: ") + QString::fromUtf8(error.what()));
        }
        if (!plist.isDictionary()) {
            throw invalid;
        }
        // The record, the launchctl targets and the exclusion set all go by the label; a new one
        // would detach the file from this service.
        if (LaunchAgentRules::importedLabel(plist) != stored.label()) {
            throw invalid;
        }
        LaunchAgentRules::checkSchedule(plist);
        const QStringList arguments = LaunchAgentRules::importedArguments(plist);
        LaunchAgentRules::checkArguments(arguments);

        // Starts from the stored record, so id, import path, label, creation time and the login
        // flag stay. Name and port come from the form, and the command, folder and keep-alive flag
        // from the new plist. The checks on the record run before a file is touched.
        ManagedService record = stored;
        record.name = edited.name;
        record.port = edited.port;
        record.command = LaunchAgentRules::commandText(arguments);
        record.workingDirectory = LaunchAgentRules::workingDirectory(plist).value_or(m_home);
        record.keepAlive = LaunchAgentRules::keepAliveFlag(plist);
        record.validate();
        checkUnique(record, stored.id);

        const QString agent = allowedImportURL(*stored.importedPlistPath);
        const QByteArray oldBytes = readAll(agent);
        const QByteArray newBytes = xmlBytes(plist);
        // The written form must stay readable by every later action, which refuses files over the limit.
        if (newBytes.size() > LaunchAgentRules::sizeLimit) {
            throw invalid;
        }
        struct stat st{};
        // Keeps the permission bits of the user's file: a mode of 0100644 gives 0644, as the mask
        // drops the file type. If stat fails, the owner alone gets access.
        const mode_t mode = ::stat(encoded(agent).constData(), &st) == 0 ? (st.st_mode & 07777) : 0600;

        // The backup replaces the old one only once the edit succeeded, so it always holds the bytes
        // from before the last successful edit.
        const QString backup = agent + QStringLiteral(".velmora-backup");
        const QString pendingBackup = backup + QStringLiteral(".pending");
        // The old bytes are on disk before the agent file is replaced, under a separate name so
        // that the previous backup survives a failed edit.
        writeAtomically(pendingBackup, oldBytes, 0600);
        const auto commitBackup = [&] {
            if (::rename(encoded(pendingBackup).constData(), encoded(backup).constData()) != 0) {
                throw errnoError(QStringLiteral("Cannot replace the backup"), backup);
            }
        };
        try {
            // If this write fails, the pending copy is dropped and the previous backup stays in
            // place.
            writeAtomically(agent, newBytes, mode);
        } catch (...) {
            ::unlink(encoded(pendingBackup).constData());
            throw;
        }
        try {
            // From here the file is new while the record is old, so a failed save puts the old
            // bytes back to make the two agree again.
            m_database->saveService(record);
        } catch (...) {
            // Calls writeFileAtomically() directly, because it returns the failure as text; an
            // exception here would replace the database error being handled.
            const QString restoreFailure = writeFileAtomically(agent, oldBytes, mode);
            if (!restoreFailure.isEmpty()) {
                // The agent file could not be restored, so the pending copy is moved to the backup
                // name that the message tells the user to restore from.
                commitBackup();
                throw ServiceError(QStringLiteral("保存と復元に失敗しました。plist.velmora-backupから復元してください。"));
            }
            ::unlink(encoded(pendingBackup).constData());
            throw;
        }
        commitBackup();
    });
}

} // namespace velmora
