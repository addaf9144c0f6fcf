/*
 * Drives ServiceManager against a scripted command runner, a database and side files below a
 * temporary home, so neither launchctl nor lsof really runs. A test first registers its services,
 * then sets a script that answers by program and verb, and checks the error text, the recorded
 * verbs, the files on disk and the stored rows. The scripts capture local flags by reference:
 * changing a flag between two operations changes what launchd seems to hold. The recorded calls
 * pile up until clear(), so a check on verbs needs one first when earlier operations would blur
 * it.
 */
#include "ServiceManagerFixture.h"

#include "core/launchd/PlistCodec.h"
#include "support/FifoWatchdog.h"

#include <QFile>
#include <QFileInfo>

#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {
namespace {

using ServiceManagerCore = ServiceManagerFixture;
using ServiceLifecycle = ServiceManagerFixture;

// The refusal of an operation that finds the control lock taken. It is compared word for word, so
// another failure cannot pass for a busy lock.
const QString busy = QStringLiteral("別のサービス操作を実行中です。少し待ってから再試行してください。");

// flock belongs to the open file description, not to the process. The holder's own open()
// therefore conflicts with the one the manager makes, though both run in this process; with fcntl
// record locks the two would not exclude each other.
TEST_F(ServiceManagerCore, Lock_IsExclusiveEvenWithinOneProcessAndRefusesALink)
{
    const ServiceManager services = manager();
    const ManagedService web = own(QStringLiteral("web"));
    // This must come before the holder thread starts: the holder opens control.lock without
    // O_CREAT, so the file has to exist by then.
    services.registerService(web);
    // Plists, logs and side lists live below this folder, so only its owner may enter it.
    EXPECT_EQ(fileMode(services.directory()), 0700u);

    // Held by another thread: the second operation fails at once instead of waiting.
    const QByteArray lockPath = QFile::encodeName(services.directory() + QStringLiteral("/control.lock"));
    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        const int fd = ::open(lockPath.constData(), O_RDWR);
        ::flock(fd, LOCK_EX);
        // Set only after flock has returned. Set earlier, it would let the main thread run its
        // operations before the lock is taken, and they would succeed.
        held = true;
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
    });
    while (!held) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Even a plain read of the hidden list takes the lock, not just the operations that change
    // something.
    EXPECT_EQ(errorOf([&] { services.hiddenServiceIDs(); }), busy);
    EXPECT_EQ(errorOf([&] { services.setHidden(web, true); }), busy);
    EXPECT_EQ(errorOf([&] { services.start(web); }), busy);
    // The holder loops until this is set, so joining first would never return.
    release = true;
    holder.join();
    // The refused start never got as far as asking launchctl for a status: the lock comes before
    // the first command.
    EXPECT_TRUE(m_runner->calls().isEmpty());
    // Closing the holder's descriptor dropped the lock, and the same manager works again without
    // being rebuilt.
    EXPECT_TRUE(services.hiddenServiceIDs().isEmpty());

    QFile::remove(QFile::decodeName(lockPath));
    // The link dangles: its target "elsewhere" does not exist. An open that followed it with
    // O_CREAT would create that file, which the last check rules out.
    ASSERT_TRUE(QFile::link(m_home.filePath(QStringLiteral("elsewhere")), QFile::decodeName(lockPath)));
    EXPECT_EQ(errorOf([&] { services.hiddenServiceIDs(); }), QStringLiteral("サービス制御用ロックを開けません。"));
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("elsewhere"))));
}

TEST_F(ServiceManagerCore, Register_RefusesClashesImportsAndMissingFolders)
{
    const ServiceManager services = manager();
    services.registerService(own(QStringLiteral("Web"), 8080));
    services.registerService(own(QStringLiteral("worker")));
    services.registerService(own(QStringLiteral("other")));

    // One text covers a clash of name, port or id. "WEB" clashes with the registered "Web", so
    // names are compared without regard to case; "api" has a free name but the taken port 8080.
    const QString clash = QStringLiteral("同じ名前、ポート、launchdラベルのサービスがすでに登録されています。");
    ManagedService sameId = own(QStringLiteral("fresh"));
    // The name "fresh" is free and the id is the one thing shared, so this case fails on the id
    // alone.
    sameId.id = m_database->fetchServices().first().id;
    ManagedService imported = own(QStringLiteral("imported"));
    imported.importedPlistPath = m_home.filePath(QStringLiteral("Library/LaunchAgents/x.plist"));
    imported.importedLabel = QStringLiteral("x");
    ManagedService atLogin = own(QStringLiteral("login"));
    // Starting at login can only be switched on after registration, so a new service that already
    // asks for it gets the same refusal as an imported one.
    atLogin.autoStart = true;
    ManagedService noFolder = own(QStringLiteral("nofolder"));
    noFolder.workingDirectory = m_home.filePath(QStringLiteral("missing"));
    const struct
    {
        ManagedService service;
        QString error;
    } cases[] = {
        {own(QStringLiteral("WEB")), clash},
        {own(QStringLiteral("api"), 8080), clash},
        {sameId, clash},
        {imported, QStringLiteral("既存のエージェントは読み込み機能を使ってください。ログイン時の起動は登録後に有効にできます。")},
        {atLogin, QStringLiteral("既存のエージェントは読み込み機能を使ってください。ログイン時の起動は登録後に有効にできます。")},
        {noFolder, QStringLiteral("作業フォルダが存在しません：") + noFolder.workingDirectory},
        {own(QStringLiteral("  ")), QStringLiteral("サービス名を入力してください。")},
    };
    // Each case is refused on its own and leaves nothing behind, so the order of the table does
    // not matter. A name of two spaces counts as no name.
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { services.registerService(c.service); }), c.error) << c.service.name.toStdString();
    }
    // Just the three services from the top of the test are stored; none of the seven refused ones
    // left a row.
    EXPECT_EQ(m_database->fetchServices().size(), 3);
    EXPECT_TRUE(m_runner->calls().isEmpty());
}

TEST_F(ServiceManagerCore, HiddenList_IsASortedSetAndABrokenFileIsNeverOverwritten)
{
    const ServiceManager services = manager();
    ManagedService a = own(QStringLiteral("a"));
    ManagedService b = own(QStringLiteral("b"));
    // The ids run against the order of hiding: a is hidden first but has the greater id. A file
    // that merely kept the order of insertion would fail the comparison below.
    a.id = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000000");
    b.id = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000000");
    services.registerService(a);
    services.registerService(b);
    services.setHidden(a, true);
    services.setHidden(b, true);
    // Hiding b a second time must neither fail nor add its id twice.
    services.setHidden(b, true);
    const QString file = services.directory() + QStringLiteral("/hidden-services.json");
    // Compared byte for byte: a compact array, sorted by id, with no spaces or line break.
    EXPECT_EQ(readFile(file), QByteArray("[\"aaaaaaaa-0000-4000-8000-000000000000\",\"bbbbbbbb-0000-4000-8000-000000000000\"]"));
    services.setHidden(b, false);
    EXPECT_EQ(services.hiddenServiceIDs(), QSet<QString>{a.id});

    // Valid JSON, but one element is a number. The list is refused as a whole; the good entry "ok"
    // is not salvaged.
    writeFile(file, "[\"ok\", 3]");
    EXPECT_FALSE(errorOf([&] { services.hiddenServiceIDs(); }).isEmpty());
    // A change has to read the list first, so it fails on the broken file before writing. Starting
    // from an empty list instead would wipe what the user had hidden.
    EXPECT_FALSE(errorOf([&] { services.setHidden(a, false); }).isEmpty());
    EXPECT_EQ(readFile(file), QByteArray("[\"ok\", 3]"));
    // The file is still broken here, yet the error is about the registration: that check comes
    // before the list is read.
    EXPECT_EQ(errorOf([&] { services.setHidden(own(QStringLiteral("gone")), true); }),
              QStringLiteral("このサービスは登録されていません。一覧を更新してください。"));

    // A FIFO in place of a side file is refused like any unreadable one, never waited on.
    const QString excluded = services.directory() + QStringLiteral("/excluded-agents.json");
    QFile::remove(file);
    ASSERT_TRUE(makeFifo(file));
    ASSERT_TRUE(makeFifo(excluded));
    // Set up before the reads, so that it covers both of them.
    const FifoWatchdog watchdog({file, excluded});
    EXPECT_TRUE(errorOf([&] { services.hiddenServiceIDs(); }).contains(QStringLiteral("not a regular file")));
    EXPECT_TRUE(errorOf([&] { services.autoImportAgents(); }).contains(QStringLiteral("not a regular file")));
    EXPECT_FALSE(watchdog.fired()) << "a reader waited on the FIFO";
}

// The state comes from two sources: what launchctl print says about the label, and who lsof finds
// on the service's port. The cases pair them: a label that is not loaded is Stopped with a free
// port and External with a taken one.
TEST_F(ServiceLifecycle, Status_FollowsTheStateTable)
{
    const ServiceManager services = manager();
    ManagedService web = own(QStringLiteral("web"), 8080);
    services.registerService(web);
    const QString plist = services.privatePlist(web);
    // Exit codes 113 and 3 both mean that the label is not loaded. For a loaded one, pid 0 is
    // Waiting and pid 77 is Running; without a pid, a last argument of 0 to printed gives Waiting
    // and 1 gives Failed. A running service has a detail while its own pid is not on the port: pid
    // 77 with no listener has one, pid 77 with lsof answering 77 has none.
    const struct
    {
        int printStatus;
        QString print;
        QString lsof;
        ServiceStatus::State state;
        bool detail;
    } cases[] = {
        {113, {}, {}, ServiceStatus::State::Stopped, false},
        {3, {}, QStringLiteral("4242\n"), ServiceStatus::State::External, true},
        {0, printed(plist, 0), {}, ServiceStatus::State::Waiting, false},
        {0, printed(plist, std::nullopt, 0), {}, ServiceStatus::State::Waiting, false},
        {0, printed(plist, std::nullopt, 1), {}, ServiceStatus::State::Failed, false},
        {0, printed(plist, 77), {}, ServiceStatus::State::Running, true},
        {0, printed(plist, 77), QStringLiteral("77\n"), ServiceStatus::State::Running, false},
    };
    for (const auto& c : cases) {
        // The script holds c by reference and is replaced in the next round, or after the loop,
        // before it could be called with a case that is gone.
        m_runner->setScript([&](const QString& program, const QStringList& arguments) -> ServiceProcessResult {
            if (program == u"lsof") {
                // lsof exits with 1 when it finds nothing, so 1 with empty output has to be read
                // as a free port and not as a failed command.
                return {c.lsof.isEmpty() ? 1 : 0, c.lsof};
            }
            if (arguments.first() == u"print") {
                return {c.printStatus, c.print};
            }
            // What remains is print-disabled: an empty list, so no label is held disabled.
            return {0, QStringLiteral("disabled services = {\n}\n")};
        });
        const ServiceStatus status = services.status(web);
        EXPECT_EQ(status.state, c.state) << c.print.toStdString();
        EXPECT_EQ(status.detail.has_value(), c.detail) << c.print.toStdString();
        EXPECT_EQ(status.loaded, c.printStatus == 0);
        EXPECT_EQ(status.autoStart, false);
    }

    // A label loaded from somebody else's list is not ours to act on.
    m_runner->setScript([&](const QString&, const QStringList& arguments) -> ServiceProcessResult {
        // The label is loaded and has a pid, but its path is not the private plist of this
        // service. status has to throw here instead of reporting Running, or a later stop could
        // hit a job of another program.
        return arguments.first() == u"print" ? ServiceProcessResult{0, printed(QStringLiteral("/tmp/foreign.plist"), 5)}
                                            : ServiceProcessResult{1, {}};
    });
    EXPECT_EQ(errorOf([&] { services.status(web); }),
              QStringLiteral("このラベルは別のplistから読み込まれています。操作は行っていません。"));
    // 5 is neither success nor one of the codes for a label that is not loaded, so the state is
    // unknown. The command's output goes into the message unchanged, line break included.
    m_runner->setScript([](const QString&, const QStringList&) { return ServiceProcessResult{5, QStringLiteral("boom\n")}; });
    EXPECT_EQ(errorOf([&] { services.status(web); }), web.label() + QStringLiteral("の状態を確認できません：boom\n"));
}

TEST_F(ServiceLifecycle, Start_BootstrapsOrKickstartsAndNamesPortHolders)
{
    const ServiceManager services = manager();
    ManagedService web = own(QStringLiteral("web"));
    services.registerService(web);
    bool loaded = false;
    QString override = QStringLiteral("disabled services = {\n}\n");
    // The fake keeps one bit of launchd's state: bootstrap or kickstart sets loaded, and the next
    // print then shows pid 99. This is how the status returned by start can carry a pid.
    m_runner->setScript([&](const QString&, const QStringList& arguments) -> ServiceProcessResult {
        const QString verb = arguments.first();
        if (verb == u"print") {
            return loaded ? ServiceProcessResult{0, printed(services.privatePlist(web), 99)} : ServiceProcessResult{113, {}};
        }
        if (verb == u"print-disabled") {
            return {0, override};
        }
        if (verb == u"bootstrap" || verb == u"kickstart") {
            loaded = true;
        }
        return {0, {}};
    });
    const ServiceStatus started = services.start(web);
    EXPECT_EQ(started.pid, 99);
    // The status before (print, print-disabled), a look for a disabled label (print-disabled), the
    // bootstrap, then the status after it (print, print-disabled).
    EXPECT_EQ(m_runner->verbs(), (QStringList{QStringLiteral("print"), QStringLiteral("print-disabled"),
                                              QStringLiteral("print-disabled"), QStringLiteral("bootstrap"),
                                              QStringLiteral("print"), QStringLiteral("print-disabled")}));
    EXPECT_TRUE(m_runner->calls().contains(QStringLiteral("launchctl bootstrap ") + services.domain() + u' '
                                           + services.privatePlist(web)));
    // Read back from disk, since launchd gets only the path. The id inside marks the file as
    // belonging to this service.
    const Plist written = readPlist(readFile(services.privatePlist(web)).toStdString());
    EXPECT_EQ(written.find("VelmoraServiceID")->text, web.id.toStdString());
    EXPECT_EQ(fileMode(services.privatePlist(web)), 0600u);

    // Running: nothing but the status.
    m_runner->clear();
    // loaded is still true from the first start, so this one finds the service running and must
    // not bootstrap it again.
    services.start(web);
    EXPECT_EQ(m_runner->verbs(), (QStringList{QStringLiteral("print"), QStringLiteral("print-disabled")}));

    // A label launchd holds disabled is enabled first and stays enabled.
    loaded = false;
    // The form in which launchctl lists a label as disabled. Such a label has to be enabled before
    // the bootstrap.
    override = QStringLiteral("disabled services = {\n\t\"") + web.label() + QStringLiteral("\" => disabled\n}\n");
    m_runner->clear();
    services.start(web);
    // mid(2, 3) skips the two calls of the first status and takes the three that follow.
    EXPECT_EQ(m_runner->verbs().mid(2, 3), (QStringList{QStringLiteral("print-disabled"), QStringLiteral("enable"),
                                                        QStringLiteral("bootstrap")}));

    // Somebody else on the port: refused, nothing started.
    ManagedService api = own(QStringLiteral("api"), 8080);
    services.registerService(api);
    m_runner->setScript([](const QString& program, const QStringList& arguments) -> ServiceProcessResult {
        if (program == u"lsof") {
            // Two holders in descending order. The message names them as 90, 812, sorted as
            // numbers: sorted as text, "812" would come before "90".
            return {0, QStringLiteral("812\n90\n")};
        }
        return {arguments.first() == u"print-disabled" ? 0 : 113, {}};
    });
    m_runner->clear();
    EXPECT_EQ(errorOf([&] { services.start(api); }),
              QStringLiteral("ポート8080はPID 90, 812が使用中です。開始・停止は行っていません。"));
    EXPECT_FALSE(m_runner->verbs().contains(QStringLiteral("bootstrap")));
    // The port is checked before the private plist is written, so a refused start leaves no file.
    EXPECT_FALSE(QFile::exists(services.privatePlist(api)));
}

TEST_F(ServiceLifecycle, Stop_WaitsForLaunchdAndReportsWhatItCannotStop)
{
    const ServiceManager services = manager();
    ManagedService web = own(QStringLiteral("web"), 8080);
    services.registerService(web);
    int printsAfterBootout = 0;
    bool bootedOut = false;
    // How many prints after the bootout still find the label. 1000 is more than the wait can make,
    // so the first stop runs into its time limit.
    int stillListedFor = 1000;
    int pollStatus = 0;
    // print answers in two phases: loaded with pid 99 until the bootout, then counted. lsof always
    // reports a free port here, so only launchctl decides the outcome.
    m_runner->setScript([&](const QString& program, const QStringList& arguments) -> ServiceProcessResult {
        if (program == u"lsof") {
            return {1, {}};
        }
        const QString verb = arguments.first();
        if (verb == u"bootout") {
            bootedOut = true;
            return {0, {}};
        }
        if (verb == u"print") {
            if (!bootedOut) {
                return {0, printed(services.privatePlist(web), 99)};
            }
            // Counted before the comparison: with stillListedFor at 3, prints 1 to 3 still find
            // the label and the fourth answers 113.
            if (++printsAfterBootout > stillListedFor) {
                return {113, {}};
            }
            return {pollStatus, pollStatus == 0 ? printed(services.privatePlist(web), 99) : QStringLiteral("odd\n")};
        }
        return {0, {}};
    });
    EXPECT_EQ(errorOf([&] { services.stop(web); }),
              QStringLiteral("launchdがサービスを停止中です。状態を更新してから再起動してください。"));
    // 500 ms of 10 ms polls: about fifty, never far fewer.
    EXPECT_GE(printsAfterBootout, 10);
    // 500 / 10 gives 50 polls, and one more is allowed at the edge of the limit. The lower bound
    // is loose because a sleep on a loaded machine can last far longer than 10 ms.
    EXPECT_LE(printsAfterBootout, 51);

    bootedOut = false;
    printsAfterBootout = 0;
    stillListedFor = 3;
    // The bootout alone does not end a stop: it succeeds only once a print says that the label is
    // gone.
    EXPECT_EQ(errorOf([&] { services.stop(web); }), QString());
    // Three prints that still list the label and the one that does not; the wait ends there, long
    // before its limit.
    EXPECT_EQ(printsAfterBootout, 4);

    bootedOut = false;
    printsAfterBootout = 0;
    pollStatus = 5;
    // stillListedFor is still 3, so a stop that polled on past status 5 would see 113 at the
    // fourth print and succeed. The error shows that an unexpected status ends the wait as a
    // failure.
    EXPECT_EQ(errorOf([&] { services.stop(web); }), QStringLiteral("停止を確認できませんでした：odd\n"));

    // The label is not loaded but pid 4242 has the port: the service runs under something else,
    // and stop must not touch that process.
    m_runner->setScript([](const QString& program, const QStringList& arguments) -> ServiceProcessResult {
        if (program == u"lsof") {
            return {0, QStringLiteral("4242\n")};
        }
        return {arguments.first() == u"print-disabled" ? 0 : 113, {}};
    });
    EXPECT_EQ(errorOf([&] { services.stop(web); }),
              QStringLiteral("このプロセスは、このLaunchAgentでは管理されていません。現在の管理元から先に停止してください。"));
    // Nothing loaded and nobody on the port: lsof answers 1, print-disabled 0, print 113.
    m_runner->setScript([](const QString& program, const QStringList& arguments) -> ServiceProcessResult {
        return {program == u"lsof" || arguments.first() == u"print-disabled" ? (program == u"lsof" ? 1 : 0) : 113, {}};
    });
    // The stops above did send a bootout, so the record has to be emptied for the check below to
    // mean anything.
    m_runner->clear();
    // Stopping a stopped service is no error: called without errorOf, an exception here would fail
    // the test.
    services.stop(web);
    EXPECT_FALSE(m_runner->verbs().contains(QStringLiteral("bootout")));
}

TEST_F(ServiceLifecycle, AutoStart_CopiesThePrivateListAndUndoesItWhenEnablingFails)
{
    const ServiceManager services = manager();
    ManagedService web = own(QStringLiteral("web"));
    services.registerService(web);
    int enableStatus = 0;
    // The label is listed as disabled throughout, so switching on has to call enable; enableStatus
    // decides whether that works.
    m_runner->setScript([&](const QString&, const QStringList& arguments) -> ServiceProcessResult {
        if (arguments.first() == u"print-disabled") {
            return {0, QStringLiteral("\"") + web.label() + QStringLiteral("\" => disabled\n")};
        }
        if (arguments.first() == u"enable") {
            return {enableStatus, QStringLiteral("no\n")};
        }
        return {113, {}};
    });
    services.setAutoStart(web, true);
    // The service was never started, so switching on also has to write the private list that the
    // login copy is made from.
    EXPECT_EQ(readFile(services.loginPlist(web)), readFile(services.privatePlist(web)));
    EXPECT_EQ(fileMode(services.loginPlist(web)), 0600u);
    EXPECT_TRUE(m_runner->verbs().contains(QStringLiteral("enable")));
    EXPECT_TRUE(m_database->fetchServices().first().autoStart);

    services.setAutoStart(web, false);
    // Switching off deletes the login copy and clears the flag in the row. The private list stays,
    // which the copy further down relies on.
    EXPECT_FALSE(QFile::exists(services.loginPlist(web)));
    EXPECT_FALSE(m_database->fetchServices().first().autoStart);

    // Now enable fails. Neither the login copy nor the flag may remain, or the service would start
    // at a login that the user was told could not be set up.
    enableStatus = 1;
    EXPECT_EQ(errorOf([&] { services.setAutoStart(web, true); }), QStringLiteral("launchctl enableに失敗しました（1）：no\n"));
    EXPECT_FALSE(QFile::exists(services.loginPlist(web)));
    EXPECT_FALSE(m_database->fetchServices().first().autoStart);

    // A login copy that carries another service's mark is never deleted.
    ManagedService other = own(QStringLiteral("other"));
    other.id = web.id;
    // This copy holds the id of web. Renamed to the login path of stranger below, it is a file
    // with the right name and the wrong owner.
    QFile::copy(services.privatePlist(web), services.loginPlist(web));
    ManagedService stranger = own(QStringLiteral("stranger"));
    services.registerService(stranger);
    QFile::rename(services.loginPlist(web), services.loginPlist(stranger));
    // Ownership is decided by the id inside the plist, not by the path, so switching off fails and
    // leaves the file where it is.
    EXPECT_EQ(errorOf([&] { services.setAutoStart(stranger, false); }),
              QStringLiteral("このサービスが所有していないplistの上書き・削除は行いません。"));
    EXPECT_TRUE(QFile::exists(services.loginPlist(stranger)));
}

TEST_F(ServiceLifecycle, UpdateAndRemove_RefuseALoadedServiceAndKeepLogs)
{
    const ServiceManager services = manager();
    ManagedService web = own(QStringLiteral("web"));
    services.registerService(web);
    bool loaded = true;
    m_runner->setScript([&](const QString&, const QStringList& arguments) -> ServiceProcessResult {
        if (arguments.first() == u"print") {
            return loaded ? ServiceProcessResult{0, printed(services.privatePlist(web), 9)} : ServiceProcessResult{113, {}};
        }
        return {0, {}};
    });
    // A copy with the same id, which is how update finds the row to change.
    ManagedService edited = web;
    edited.command = QStringLiteral("run better");
    // The running job still uses the old command, so an edit has to wait until launchd has let go
    // of it.
    EXPECT_EQ(errorOf([&] { services.update(edited); }), QStringLiteral("コマンドや設定を編集する前にサービスを停止してください。"));
    EXPECT_EQ(errorOf([&] { services.remove(web); }), QStringLiteral("削除する前にサービスを停止してください。"));
    ManagedService switched = web;
    switched.autoStart = true;
    // The autostart flag differs from the stored row, which update takes for a stale copy. The
    // service is still loaded, yet the error asks for a refresh and not for a stop, so this check
    // comes first.
    EXPECT_EQ(errorOf([&] { services.update(switched); }), QStringLiteral("サービスを更新してから編集してください。"));

    loaded = false;
    // Never started and not at login: only the row changes.
    services.update(edited);
    // An edit does not create a plist where there was none; the next start writes it.
    EXPECT_FALSE(QFile::exists(services.privatePlist(web)));
    EXPECT_EQ(m_database->fetchServices().first().command, QStringLiteral("run better"));

    writeFile(services.outputPath(web, false), "kept");
    services.setHidden(web, true);
    // Run for its side effect: it writes the private plist, so that the removal below has a file
    // to delete. The script leaves loaded false, and a start whose label does not show up
    // afterwards is still no error.
    services.start(web);
    loaded = false;
    services.remove(web);
    EXPECT_FALSE(QFile::exists(services.privatePlist(web)));
    EXPECT_TRUE(m_database->fetchServices().isEmpty());
    EXPECT_EQ(readFile(services.outputPath(web, false)), QByteArray("kept"));
    // remove drops the row and the plist, but the id stays in the hidden list, as the log stays on
    // disk.
    EXPECT_TRUE(readFile(services.directory() + QStringLiteral("/hidden-services.json")).contains(web.id.toUtf8()));
}

TEST_F(ServiceLifecycle, Logs_RotateOnlyLargeLogsAndReadTheTailSafely)
{
    const ServiceManager services = manager();
    ManagedService web = own(QStringLiteral("web"));
    services.registerService(web);
    m_runner->setScript([](const QString&, const QStringList& arguments) {
        return ServiceProcessResult{arguments.first() == u"print" ? 113 : 0, {}};
    });
    // A log that does not exist yet is no error: the reader gets a text to show instead.
    EXPECT_EQ(services.logs(web, false), QStringLiteral("出力はまだありません。"));

    const QString out = services.outputPath(web, false);
    const QString err = services.outputPath(web, true);
    writeFile(out, "old");
    // An earlier rotated log, which the next rotation has to replace.
    writeFile(out + QStringLiteral(".previous"), "older");
    writeFile(err, "");
    // truncate extends the files here, without writing 10 MiB each. 10 * 1024 * 1024 is
    // 10,485,760: the output log is one byte above that and the error log exactly at it, so only
    // the first is rotated.
    ASSERT_EQ(::truncate(QFile::encodeName(out).constData(), 10'485'761), 0);
    ASSERT_EQ(::truncate(QFile::encodeName(err).constData(), 10'485'760), 0);
    services.start(web);
    EXPECT_EQ(QFileInfo(out + QStringLiteral(".previous")).size(), 10'485'761);
    // The rotation moves the file instead of copying it, and nothing writes a new one because no
    // job really starts.
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(QFileInfo(err).size(), 10'485'760);

    // The window is the last 65,536 bytes, so it starts at 70,000 - 65,536 = 4,464. The three-byte
    // character is put at 4,463: its first byte falls outside, its other two inside.
    QByteArray tail(70'000, 'x');
    // A character cut by the window's start: its two trailing bytes are each replaced.
    tail.replace(70'000 - 65'536 - 1, 3, "\xE3\x81\x82");
    writeFile(out, tail);
    const QString read = services.logs(web, false);
    // Each of the two stray bytes becomes one U+FFFD and the other 65,534 bytes are plain x, so
    // the count of characters equals that of bytes.
    EXPECT_EQ(read.size(), 65'536);
    EXPECT_TRUE(read.startsWith(QStringLiteral("\uFFFD\uFFFDxxx")));

    // A link at the log path is refused by the writer; the reader follows it to a regular file.
    QFile::remove(err);
    writeFile(m_home.filePath(QStringLiteral("real.log")), "linked");
    QFile::link(m_home.filePath(QStringLiteral("real.log")), err);
    // start prepares the log paths before launching. Accepting the link would let the service's
    // output go into a file outside the log folder.
    EXPECT_EQ(errorOf([&] { services.start(web); }), QStringLiteral("サービスログのパスを安全に読み込めません。"));
    EXPECT_EQ(services.logs(web, true), QStringLiteral("linked"));

    // Removes the link only, not real.log behind it.
    QFile::remove(err);
    ASSERT_EQ(::mkfifo(QFile::encodeName(err).constData(), 0600), 0);
    // Opening a FIFO for plain reading blocks until a writer comes, and none does here. The reader
    // has to refuse it without waiting, or this test would hang.
    EXPECT_EQ(errorOf([&] { services.logs(web, true); }), QStringLiteral("通常のログファイルだけを読み込めます。"));
}

} // namespace
} // namespace velmora::test
