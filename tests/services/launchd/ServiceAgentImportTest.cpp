/*
 * Checks how user agents are imported, discovered, imported automatically and edited as XML, using
 * real plist files and a real database in a temporary home while launchd is faked. Each test
 * writes plists into the agents folder, calls the manager and compares the stored services, the
 * files and the launchctl verbs used. The fake's answers come from fixture fields read at each
 * call, so a test can turn an agent into a loaded one halfway through. Refused operations are
 * expected to leave both the files and the database as they were.
 */
#include "ServiceManagerFixture.h"

#include "core/launchd/PlistCodec.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace velmora::test {
namespace {

/** User agents in the temporary home's ~/Library/LaunchAgents; launchd has none of them loaded. */
class ServiceAgents : public ServiceManagerFixture
{
protected:
    void SetUp() override
    {
        ServiceManagerFixture::SetUp();
        // The lambda captures this and reads the fields at call time, so changes made after SetUp
        // take effect. A print of an unloaded agent exits with 113 and no output; a loaded one
        // reports m_loadedPath and pid 5. Other verbs succeed with empty output.
        m_runner->setScript([this](const QString&, const QStringList& arguments) -> ServiceProcessResult {
            if (arguments.first() == u"print") {
                return m_loaded ? ServiceProcessResult{0, printed(m_loadedPath, 5)} : ServiceProcessResult{113, {}};
            }
            if (arguments.first() == u"print-disabled") {
                return {0, m_overrides};
            }
            return {0, {}};
        });
    }

    QString agents() const { return m_home.filePath(QStringLiteral("Library/LaunchAgents")); }

    // A given fragment replaces the default RunAtLoad rather than adding to it, so a test that
    // needs both must pass both.
    static QByteArray agentXml(const QString& label, const QString& extra = QStringLiteral("<key>RunAtLoad</key><true/>"))
    {
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict><key>Label</key>"
                               "<string>")
                + label
                + QStringLiteral("</string><key>ProgramArguments</key><array><string>/bin/sleep</string>"
                                 "<string>60</string></array>")
                + extra + QStringLiteral("</dict>\n</plist>\n"))
            .toUtf8();
    }

    QString writeAgent(const QString& name, const QByteArray& bytes) const
    {
        const QString path = agents() + u'/' + name;
        writeFile(path, bytes);
        return path;
    }

    bool m_loaded = false;
    QString m_loadedPath;
    // The default lists no overrides, so nothing launchd reports contradicts a Disabled key in a
    // plist.
    QString m_overrides = QStringLiteral("disabled services = {\n}\n");
};

const QString notHere =
    QStringLiteral("~/Library/LaunchAgents直下のplistを読み込んでください。システムエージェントには対応していません。");
const QString notRegular = QStringLiteral("1 MB未満の通常のplistファイルを指定してください。");
const QString invalidEdit = QStringLiteral("有効なplistを入力してください。Labelは変更できません。");

TEST_F(ServiceAgents, Import_AdmitsOnlyPlainAgentFilesDirectlyInTheFolder)
{
    const ServiceManager services = manager();
    writeAgent(QStringLiteral("ok.plist"), agentXml(QStringLiteral("com.me.ok")));
    writeFile(m_home.filePath(QStringLiteral("outside.plist")), agentXml(QStringLiteral("com.me.outside")));
    QFile::link(m_home.filePath(QStringLiteral("outside.plist")), agents() + QStringLiteral("/link.plist"));
    writeAgent(QStringLiteral("sub/nested.plist"), agentXml(QStringLiteral("com.me.nested")));
    writeAgent(QStringLiteral("CAPS.PLIST"), agentXml(QStringLiteral("com.me.caps")));
    writeAgent(QStringLiteral("apple.plist"), agentXml(QStringLiteral("com.apple.thing")));
    writeAgent(QStringLiteral("array.plist"), "<plist version=\"1.0\"><array/></plist>");
    writeAgent(QStringLiteral("noprogram.plist"),
               "<plist version=\"1.0\"><dict><key>Label</key><string>com.me.np</string><key>RunAtLoad</key><true/>"
               "</dict></plist>");
    QByteArray exact = agentXml(QStringLiteral("com.me.exact"));
    // The 7 is the length of the comment marks, 4 for the opening and 3 for the closing, so the
    // padding brings the file to exactly 1,048,576 bytes. A comment after the root element is
    // still well-formed XML.
    exact.append(QByteArray("<!--").append(QByteArray(1'048'576 - exact.size() - 7, 'x')).append("-->"));
    ASSERT_EQ(exact.size(), 1'048'576);
    writeAgent(QStringLiteral("exact.plist"), exact);
    // One byte past the limit, which is the smallest file that must be refused for its size.
    writeAgent(QStringLiteral("over.plist"), exact + ' ');
    // Opening a FIFO for reading normally blocks until a writer comes, so this case would hang if
    // the importer opened the file before checking its type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(agents() + QStringLiteral("/fifo.plist")).constData(), 0600), 0);

    const struct
    {
        const char* path;
        QString error;
    } cases[] = {
        {"~/Library/LaunchAgents/link.plist", notHere},
        {"~/Library/LaunchAgents/sub/nested.plist", notHere},
        {"~/Library/LaunchAgents/CAPS.PLIST", notHere},
        {"~/outside.plist", notHere},
        {"~/Library/LaunchAgents/apple.plist",
         QStringLiteral("ユーザーの常駐または定期実行LaunchAgentを選んでください。システムエージェントには対応していません。")},
        {"~/Library/LaunchAgents/array.plist", QStringLiteral("LaunchAgentのplistが正しくありません。")},
        {"~/Library/LaunchAgents/noprogram.plist", QStringLiteral("LaunchAgentに実行プログラムがありません。")},
        {"~/Library/LaunchAgents/over.plist", notRegular},
        {"~/Library/LaunchAgents/fifo.plist", notRegular},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { services.importAgent(QString::fromUtf8(c.path), QStringLiteral("n"), std::nullopt); }),
                  c.error)
            << c.path;
    }
    // No refused import may leave a row behind, so this runs after all the cases and before the
    // first successful import.
    EXPECT_TRUE(m_database->fetchServices().isEmpty());

    // Reached through a linked folder, the file is stored under its own path.
    QFile::link(agents(), m_home.filePath(QStringLiteral("agents-link")));
    const ManagedService imported =
        services.importAgent(QStringLiteral("~/agents-link/ok.plist"), QStringLiteral("OK"), 9000);
    EXPECT_EQ(imported.importedPlistPath, agents() + QStringLiteral("/ok.plist"));
    // The ProgramArguments entries are quoted one by one and joined with spaces into a single
    // command.
    EXPECT_EQ(imported.command, QStringLiteral("'/bin/sleep' '60'"));
    // This plist has no WorkingDirectory, so the home folder is used.
    EXPECT_EQ(imported.workingDirectory, m_home.path());
    EXPECT_EQ(imported.port, 9000);
    EXPECT_TRUE(imported.autoStart);
    EXPECT_EQ(m_database->fetchServices(), QList<ManagedService>{imported});
    EXPECT_NO_THROW(services.importAgent(agents() + QStringLiteral("/exact.plist"), QStringLiteral("exact"), std::nullopt));
    // Importing changes neither the file nor launchd.
    EXPECT_EQ(readFile(agents() + QStringLiteral("/ok.plist")), agentXml(QStringLiteral("com.me.ok")));
    // The negative lookahead keeps verbs that do not start with "print". The queries print and
    // print-disabled may run, while a verb that changes launchd would show up in the list.
    EXPECT_EQ(m_runner->verbs().filter(QRegularExpression(QStringLiteral("^(?!print)"))), QStringList());
}

TEST_F(ServiceAgents, Discovery_SortsByLabelAndAutoImportReportsOnlyRealFailures)
{
    const ServiceManager services = manager();
    // Sets up the later conflict: this service is named web, and an agent labelled Web differs
    // from it only in case.
    services.registerService(own(QStringLiteral("web")));
    writeAgent(QStringLiteral("z.plist"), agentXml(QStringLiteral("b.two"), QStringLiteral("<key>KeepAlive</key><dict/>"
                                                                                           "<key>Disabled</key><true/>")));
    writeAgent(QStringLiteral("x.plist"), agentXml(QStringLiteral("a.one")));
    writeAgent(QStringLiteral("y.plist"), agentXml(QStringLiteral("a.one")));
    writeAgent(QStringLiteral("w.plist"), agentXml(QStringLiteral("Web")));
    writeAgent(QStringLiteral("v.plist"), agentXml(QStringLiteral("excluded.one")));
    writeAgent(QStringLiteral("u.plist"), agentXml(QStringLiteral("B.upper"), QStringLiteral("<key>WorkingDirectory</key>"
                                                                                              "<string>/srv</string>"
                                                                                              "<key>StartInterval</key>"
                                                                                              "<integer>60</integer>")));
    // A plist that cannot be parsed is passed over: it shows up neither in the discovered labels
    // nor in the import warnings.
    writeAgent(QStringLiteral("broken.plist"), "<plist");
    writeFile(services.directory() + QStringLiteral("/excluded-agents.json"), "[\"excluded.one\"]");

    QStringList labels;
    for (const LaunchAgentCandidate& candidate : services.discover()) {
        labels.append(candidate.label);
    }
    // The order is by character code, so upper-case labels come first: "B.upper" and "Web" stand
    // before "a.one". Both files with the label a.one are listed, and so are the excluded and the
    // conflicting agent.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("B.upper"), QStringLiteral("Web"), QStringLiteral("a.one"),
                                   QStringLiteral("a.one"), QStringLiteral("b.two"), QStringLiteral("excluded.one")}));

    const QStringList warnings = services.autoImportAgents();
    // Only the conflict with web is reported. The second a.one file and the excluded agent are
    // passed over without a warning.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Web: 同じ名前、ポート、launchdラベルのサービスがすでに登録されています。")});
    QHash<QString, ManagedService> stored;
    for (const ManagedService& service : m_database->fetchServices()) {
        stored.insert(service.label(), service);
    }
    // The four are web, a.one, b.two and B.upper. The hash is keyed by label and would hide a
    // duplicate row; the row count after the removal below covers that.
    EXPECT_EQ(stored.size(), 4);
    EXPECT_FALSE(stored.contains(QStringLiteral("excluded.one")));
    // An empty KeepAlive dictionary counts as keep alive, just as true does.
    EXPECT_TRUE(stored.value(QStringLiteral("b.two")).keepAlive);
    EXPECT_FALSE(stored.value(QStringLiteral("b.two")).autoStart);
    EXPECT_EQ(stored.value(QStringLiteral("B.upper")).workingDirectory, QStringLiteral("/srv"));
    EXPECT_FALSE(stored.value(QStringLiteral("B.upper")).keepAlive);
    // The same failure again on the next refresh; the excluded agent is still offered by hand.
    EXPECT_EQ(services.autoImportAgents(), warnings);
    // Left over are Web, which could not be imported, and excluded.one. The second a.one file is
    // no longer offered because its label is registered by now.
    EXPECT_EQ(services.discover().size(), 2);

    // Removing an imported agent excludes it and leaves launchd alone.
    m_runner->clear();
    services.remove(stored.value(QStringLiteral("a.one")));
    // The exclusion has to be recorded because the a.one plists stay in the folder; without it the
    // automatic import below would bring the service straight back.
    EXPECT_TRUE(readFile(services.directory() + QStringLiteral("/excluded-agents.json")).contains("\"a.one\""));
    EXPECT_EQ(m_runner->verbs(), QStringList());
    EXPECT_TRUE(services.autoImportAgents() == warnings);
    // Four rows less the removed one. A stored duplicate of a.one would make this 4.
    EXPECT_EQ(m_database->fetchServices().size(), 3);
}

TEST_F(ServiceAgents, UpdateOfAnImportedService_ChangesOnlyNameAndPort)
{
    const ServiceManager services = manager();
    const QString path = writeAgent(QStringLiteral("a.plist"), agentXml(QStringLiteral("com.me.a")));
    const ManagedService imported = services.importAgent(path, QStringLiteral("a"), std::nullopt);
    ManagedService renamed = imported;
    renamed.name = QStringLiteral("renamed");
    renamed.port = 7000;
    services.update(renamed);
    EXPECT_EQ(m_database->fetchServices().first(), renamed);
    ManagedService recommanded = renamed;
    recommanded.command = QStringLiteral("'/bin/true'");
    ManagedService kept = renamed;
    kept.keepAlive = true;
    // Each edit changes one value that comes from the plist, the command or keepAlive, so both are
    // refused with the same message.
    for (const ManagedService& edit : {recommanded, kept}) {
        EXPECT_EQ(errorOf([&] { services.update(edit); }),
                  QStringLiteral("読み込んだコマンドを変更するには、元のplistを編集してください。"));
    }
    EXPECT_EQ(readFile(path), agentXml(QStringLiteral("com.me.a")));
}

TEST_F(ServiceAgents, EditingXml_ChecksStalenessSizeAndLabelAndKeepsTheLastGoodBackup)
{
    const ServiceManager services = manager();
    const QByteArray original = agentXml(QStringLiteral("com.me.edit"));
    const QString path = writeAgent(QStringLiteral("edit.plist"), original);
    ::chmod(QFile::encodeName(path).constData(), 0640);
    const ManagedService imported = services.importAgent(path, QStringLiteral("edit"), std::nullopt);
    // This text is also the base for the edits below: updateAgent compares it with the current
    // plist to notice changes made in the meantime.
    const QString loaded = services.agentXML(imported);
    // The editor text is the parsed plist written out again, not the raw bytes of the file.
    EXPECT_EQ(loaded, QString::fromStdString(writePlistXml(readPlist(original.toStdString()))));
    const QString backup = path + QStringLiteral(".velmora-backup");

    // The real 60.0 is accepted as an interval because it is a whole number; the refusal table
    // tries 1.5 to show the other side.
    const QString edited = QString::fromUtf8(agentXml(QStringLiteral("com.me.edit"),
                                                      QStringLiteral("<key>KeepAlive</key><true/><key>StartInterval</key>"
                                                                     "<real>60.0</real>")));
    // Refusals change nothing.
    const struct
    {
        QString xml;
        QString original;
        QString error;
    } refused[] = {
        {edited, loaded + u' ', QStringLiteral("元のplistが変更されました。編集画面を開き直してください。")},
        {QString::fromUtf8(agentXml(QStringLiteral("com.me.other"))), loaded, invalidEdit},
        {QStringLiteral("<plist version=\"1.0\"><array/></plist>"), loaded, invalidEdit},
        {QString::fromUtf8(agentXml(QStringLiteral("com.me.edit"), QStringLiteral("<key>StartInterval</key><real>1.5</real>"))),
         loaded, QStringLiteral("StartIntervalには正の整数秒を指定してください。")},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(errorOf([&] { services.updateAgent(imported, r.xml, r.original); }), r.error);
    }
    EXPECT_EQ(errorOf([&] { services.updateAgent(imported, QStringLiteral("<plist"), loaded); }),
              invalidEdit + QStringLiteral(" 解析エラー: unterminated tag <plist> (line 1, column 7)"));
    // The length 9 covers the 8 characters of the header and one byte after it. The text is thus
    // taken for a binary plist and fails for its length, not as broken XML.
    EXPECT_EQ(errorOf([&] { services.updateAgent(imported, QString::fromLatin1("bplist00\x01", 9), loaded); }),
              invalidEdit + QStringLiteral(" 解析エラー: binary property list too short"));
    EXPECT_EQ(readFile(path), original);
    // A backup is made only by an edit that goes through, so the refusals above must not have
    // created one.
    EXPECT_FALSE(QFile::exists(backup));

    // Text of exactly 1 MiB is accepted; one byte more is not.
    QString exact = edited;
    // The size is measured in UTF-8 bytes, and the padding is ASCII, so one character adds one
    // byte. The 7 is again the length of the comment marks.
    exact.append(QStringLiteral("<!--") + QString(1'048'576 - edited.toUtf8().size() - 7, u'x') + QStringLiteral("-->"));
    ASSERT_EQ(exact.toUtf8().size(), 1'048'576);
    EXPECT_EQ(errorOf([&] { services.updateAgent(imported, exact + u' ', loaded); }), invalidEdit);
    ManagedService renamed = imported;
    renamed.name = QStringLiteral("edited");
    // The base text read at the start is still valid here because none of the refused edits
    // changed the file. The service passed in carries the new name, so name and plist are saved
    // together.
    services.updateAgent(renamed, exact, loaded);
    EXPECT_EQ(readFile(backup), original);
    // The backup is readable by the owner only, although the plist had 0640; the plist itself
    // keeps its mode.
    EXPECT_EQ(fileMode(backup), 0600u);
    EXPECT_EQ(fileMode(path), 0640u);
    const ManagedService saved = m_database->fetchServices().first();
    EXPECT_EQ(saved.name, QStringLiteral("edited"));
    EXPECT_TRUE(saved.keepAlive);
    const QByteArray afterFirstEdit = readFile(path);
    // The saved file is already in the writer's form, so reading and writing it again gives the
    // same bytes.
    EXPECT_EQ(services.agentXML(saved), QString::fromUtf8(afterFirstEdit));

    // Under the limit as text but over it once written out: refused before anything is written.
    QString bulky = QString::fromUtf8(agentXml(QStringLiteral("com.me.edit"), QStringLiteral("<key>RunAtLoad</key><true/><key>Big</key><array>")));
    // Cuts off the closing tags so that the array can be filled before it is closed again.
    bulky.chop(QStringLiteral("</dict>\n</plist>\n").size());
    // 120,000 elements of 7 characters are 840,000 bytes, under the limit of 1,048,576. The size
    // check on the written form is therefore the one that refuses this edit.
    for (int i = 0; i < 120'000; ++i) {
        bulky += QStringLiteral("<true/>");
    }
    bulky += QStringLiteral("</array></dict></plist>");
    ASSERT_LT(bulky.toUtf8().size(), 1'048'576);
    EXPECT_EQ(errorOf([&] { services.updateAgent(saved, bulky, services.agentXML(saved)); }), invalidEdit);
    EXPECT_EQ(readFile(path), afterFirstEdit);

    // A failed save puts the file back and keeps the backup of the last successful edit.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {m_database->dbPath(), QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON services "
                                                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;")}),
              0);
    // errorOf gives an empty string when nothing is thrown, so this only demands some error,
    // whatever its text.
    EXPECT_NE(errorOf([&] { services.updateAgent(saved, edited, services.agentXML(saved)); }), QString());
    EXPECT_EQ(readFile(path), afterFirstEdit);
    EXPECT_EQ(readFile(backup), original);
    // The two files are the plist and its backup. Hidden files are counted too, so a leftover
    // temporary file would be noticed.
    EXPECT_EQ(QDir(agents()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // From here the fake reports the agent as loaded from this path. The trigger still blocks
    // saving, so getting the message about stopping the agent shows that this check comes before
    // the save.
    m_loaded = true;
    m_loadedPath = path;
    EXPECT_EQ(errorOf([&] { services.updateAgent(saved, edited, services.agentXML(saved)); }),
              QStringLiteral("設定を保存する前にLaunchAgentを停止してください。保存後に「開始」で反映できます。"));
}

} // namespace
} // namespace velmora::test
