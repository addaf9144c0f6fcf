/*
 * Pins down which launchd agents may be imported, how their arguments and schedules are checked,
 * and which shell script and property list a managed service turns into. Import cases start as XML
 * fragments that go through readPlist before the rules see them, so a parser change can break them
 * too. A rule refuses by throwing ServiceError, and the cases compare its complete message, with
 * empty text standing for acceptance. The generator is checked by exact script text and by looking
 * up keys in the resulting dictionary.
 */
#include "core/launchd/LaunchAgentRules.h"
#include "core/launchd/PlistCodec.h"
#include "core/launchd/ServiceDefinition.h"
#include "core/launchd/ServiceError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The body is pasted in without escaping, so it must already be well-formed key and value
// elements. An empty body would give an empty dictionary.
Plist dict(const std::string& body)
{
    return readPlist("<plist version=\"1.0\"><dict>" + body + "</dict></plist>");
}

// Turns a refusal into comparable text. The null QString returned when nothing is thrown equals
// any empty QString, so accepted cases can expect QString() or {}. Only ServiceError is caught; an
// exception of an unrelated type escapes and fails the test.
QString rulesErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ServiceError& error) {
        return error.message();
    }
    return {};
}

const QString refusedAgent =
    QStringLiteral("ユーザーの常駐または定期実行LaunchAgentを選んでください。システムエージェントには対応していません。");

TEST(LaunchAgentRules, ImportedLabel_AdmitsOnlyUserResidentOrPeriodicAgents)
{
    // For KeepAlive a dictionary counts even when empty, and the two schedule keys count by being
    // there: StartInterval holding the string "odd" is still admitted, because values are left to
    // checkSchedule. RunAtLoad must be a real boolean true, so the string "true" is refused. The
    // reserved com.apple. prefix is matched by case, which is why COM.APPLE.x passes.
    const struct
    {
        const char* body;
        bool admitted;
    } cases[] = {
        {"<key>Label</key><string>com.me.a</string><key>RunAtLoad</key><true/>", true},
        {"<key>Label</key><string>com.me.a</string><key>KeepAlive</key><dict/>", true},
        {"<key>Label</key><string>com.me.a</string><key>KeepAlive</key><true/>", true},
        {"<key>Label</key><string>com.me.a</string><key>StartInterval</key><string>odd</string>", true},
        {"<key>Label</key><string>com.me.a</string><key>StartCalendarInterval</key><dict/>", true},
        {"<key>Label</key><string>COM.APPLE.x</string><key>RunAtLoad</key><true/>", true},
        {"<key>Label</key><string>com.me.a</string><key>RunAtLoad</key><false/>", false},
        {"<key>Label</key><string>com.me.a</string><key>KeepAlive</key><false/>", false},
        {"<key>Label</key><string>com.me.a</string><key>RunAtLoad</key><string>true</string>", false},
        {"<key>Label</key><string>com.apple.x</string><key>RunAtLoad</key><true/>", false},
        {"<key>Label</key><string>com.velmora.x</string><key>RunAtLoad</key><true/>", false},
        {"<key>Label</key><string>has space</string><key>RunAtLoad</key><true/>", false},
        {"<key>Label</key><string>a/b</string><key>RunAtLoad</key><true/>", false},
        {"<key>Label</key><integer>1</integer><key>RunAtLoad</key><true/>", false},
        {"<key>RunAtLoad</key><true/>", false},
    };
    for (const auto& c : cases) {
        // All refusals share one message, so a failing row does not tell which rule fired; the
        // streamed body identifies the row.
        EXPECT_EQ(rulesErrorOf([&] { LaunchAgentRules::importedLabel(dict(c.body)); }),
                  c.admitted ? QString() : refusedAgent)
            << c.body;
    }
}

TEST(LaunchAgentRules, Arguments_AndTheirQuotedCommandText)
{
    EXPECT_EQ(LaunchAgentRules::importedArguments(dict("<key>ProgramArguments</key><array><string>/bin/sleep</string>"
                                                       "<string>60</string></array>")),
              (QStringList{QStringLiteral("/bin/sleep"), QStringLiteral("60")}));
    // An empty ProgramArguments array counts as absent, and Program then becomes the sole
    // argument.
    EXPECT_EQ(LaunchAgentRules::importedArguments(dict("<key>ProgramArguments</key><array/><key>Program</key>"
                                                       "<string>/bin/p</string>")),
              QStringList{QStringLiteral("/bin/p")});
    // One element that is not a string discards the array as a whole. The integer is neither
    // converted nor skipped, and Program is used instead.
    EXPECT_EQ(LaunchAgentRules::importedArguments(dict("<key>ProgramArguments</key><array><integer>1</integer>"
                                                       "</array><key>Program</key><string>/bin/p</string>")),
              QStringList{QStringLiteral("/bin/p")});
    // An empty Program string is no program either, so with no usable array the import fails.
    EXPECT_EQ(rulesErrorOf([] { LaunchAgentRules::importedArguments(dict("<key>Program</key><string/>")); }),
              QStringLiteral("LaunchAgentに実行プログラムがありません。"));
    // Each argument gets its own single quotes. A quote inside closes the string, adds an escaped
    // quote and reopens it, so it's becomes 'it'\''s'. The empty argument must appear as '' or the
    // shell would drop it and shift the count.
    EXPECT_EQ(LaunchAgentRules::commandText({QStringLiteral("/bin/sleep"), QStringLiteral("60"), QStringLiteral("it's"),
                                             QString()}),
              QStringLiteral("'/bin/sleep' '60' 'it'\\''s' ''"));
    // Only the first argument, the program, has to be non-empty; later ones may be empty.
    EXPECT_EQ(rulesErrorOf([] { LaunchAgentRules::checkArguments({QStringLiteral("/x"), QString()}); }), QString());
    EXPECT_EQ(rulesErrorOf([] {
                  LaunchAgentRules::checkArguments({QString(), QStringLiteral("x")});
              }),
              QStringLiteral("実行引数が正しくありません。"));
    // A NUL is refused in later arguments as well, since argv strings end at the first NUL and the
    // program would receive just "a".
    EXPECT_EQ(rulesErrorOf([] {
                  LaunchAgentRules::checkArguments(
                      {QStringLiteral("/x"), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")});
              }),
              QStringLiteral("実行引数が正しくありません。"));
}

TEST(LaunchAgentRules, EditedSchedule_ChecksIntervalAndCalendar)
{
    const QString interval = QStringLiteral("StartIntervalには正の整数秒を指定してください。");
    const QString shape = QStringLiteral("StartCalendarIntervalには日時の辞書または配列を指定してください。");
    const QString field = QStringLiteral("StartCalendarIntervalの日時指定が正しくありません。");
    // A real is fine when it is whole, so 60.0 passes and 1.5 does not, and a boolean is not taken
    // for 1. A calendar must be a dictionary or a non-empty array of dictionaries, otherwise the
    // shape message applies. Inside a dictionary, an unknown key such as Second, a value out of
    // range or a fraction gives the field message. Weekday 7 is in range, Day 0 is not.
    const struct
    {
        const char* body;
        QString error;
    } cases[] = {
        {"<key>StartInterval</key><real>60.0</real>", {}},
        {"<key>StartInterval</key><integer>1</integer>", {}},
        {"<key>StartInterval</key><real>1.5</real>", interval},
        {"<key>StartInterval</key><integer>0</integer>", interval},
        {"<key>StartInterval</key><integer>-5</integer>", interval},
        {"<key>StartInterval</key><true/>", interval},
        {"<key>StartCalendarInterval</key><dict/>", {}},
        {"<key>StartCalendarInterval</key><dict><key>Weekday</key><integer>7</integer></dict>", {}},
        {"<key>StartCalendarInterval</key><array><dict><key>Hour</key><real>23.0</real></dict></array>", {}},
        {"<key>StartCalendarInterval</key><array/>", shape},
        {"<key>StartCalendarInterval</key><string>daily</string>", shape},
        {"<key>StartCalendarInterval</key><array><dict/><integer>1</integer></array>", shape},
        {"<key>StartCalendarInterval</key><dict><key>Day</key><integer>0</integer></dict>", field},
        {"<key>StartCalendarInterval</key><dict><key>Second</key><integer>1</integer></dict>", field},
        {"<key>StartCalendarInterval</key><dict><key>Minute</key><real>1.5</real></dict>", field},
        {"<key>StartCalendarInterval</key><dict><key>Month</key><true/></dict>", field},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rulesErrorOf([&] { LaunchAgentRules::checkSchedule(dict(c.body)); }), c.error) << c.body;
    }
}

TEST(ServiceDefinition, ScriptGuardsThePortAndQuotesTheCommand)
{
    ManagedService service;
    service.id = QStringLiteral("0e2a7c1e-55a4-4c3a-9a57-3f0c1b9e6d11");
    service.command = QStringLiteral("echo 'hi'");
    service.port = 8080;
    // lsof exits with 1 and prints nothing when no listener exists, and the command starts only on
    // that exact answer. Because 2>&1 folds warnings into port_owners, a check that could not be
    // completed also blocks the start. The final exec replaces the wrapper shell, so launchd
    // supervises the zsh that runs the command.
    EXPECT_EQ(ServiceDefinition::script(service),
              QStringLiteral("port_owners=$(/usr/bin/lsof -w -nP -iTCP:8080 -sTCP:LISTEN -t 2>&1)\n"
                             "port_result=$?\n"
                             "if [ \"$port_result\" -ne 1 ] || [ -n \"$port_owners\" ]; then\n"
                             "  echo 'velmora: port 8080 is occupied or could not be checked; command not started' >&2\n"
                             "  exit 78\n"
                             "fi\n"
                             "exec /bin/zsh -c 'echo '\\''hi'\\'''"));
    service.port.reset();
    // Without a port the guard is gone but its line break stays, so the script begins with an
    // empty line.
    EXPECT_EQ(ServiceDefinition::script(service), QStringLiteral("\nexec /bin/zsh -c 'echo '\\''hi'\\'''"));

    service.keepAlive = false;
    service.workingDirectory = QStringLiteral("/srv");
    const Plist plist = ServiceDefinition::definition(service, QStringLiteral("/home/u"), QStringLiteral("/l/o.log"),
                                                      QStringLiteral("/l/e.log"));
    // The exact count catches a key that is added or dropped without a lookup below noticing.
    EXPECT_EQ(plist.entries.size(), 11u);
    EXPECT_EQ(plist.find("Label")->text, "com.velmora.service.0e2a7c1e-55a4-4c3a-9a57-3f0c1b9e6d11");
    EXPECT_EQ(plist.find("ThrottleInterval")->kind, Plist::Kind::Integer);
    EXPECT_EQ(plist.find("ThrottleInterval")->integer, 30);
    EXPECT_EQ(plist.find("ExitTimeOut")->integer, 10);
    EXPECT_TRUE(plist.find("RunAtLoad")->boolean);
    // A false keepAlive is written out as a boolean instead of being left out of the dictionary.
    EXPECT_EQ(plist.find("KeepAlive")->kind, Plist::Kind::Boolean);
    EXPECT_FALSE(plist.find("KeepAlive")->boolean);
    // The home argument is expanded into literal directories; no ~ or variable remains in the
    // value.
    EXPECT_EQ(plist.find("EnvironmentVariables")->find("PATH")->text,
              "/home/u/.bun/bin:/home/u/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    EXPECT_EQ(plist.find("StandardErrorPath")->text, "/l/e.log");
    EXPECT_EQ(plist.find("VelmoraServiceID")->text, service.id.toStdString());
    EXPECT_EQ(plist.find("ProgramArguments")->items.at(0).text, "/bin/zsh");
}

} // namespace
} // namespace velmora
