/*
 * Covers the service record, its validation, label and equality, together with the status text and
 * the checks on typed input. The record tests start from one valid service and change a copy, so a
 * failure points at the change made. Record validation throws ServiceError, whereas the input
 * checks return an optional message in which no value means acceptable. The two differ on
 * purpose-relevant points such as ~ paths, so a rule seen in one should not be assumed in the
 * other.
 */
#include "core/launchd/LaunchAgentCandidate.h"
#include "core/launchd/ManagedService.h"
#include "core/launchd/ServiceInputValidation.h"
#include "core/launchd/ServiceStatus.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace velmora;

namespace {

// These texts are compared in full, so rewording a message in the validation code requires the
// same edit here.
const QString kIdMessage = QStringLiteral("サービスIDが正しくありません。");
const QString kNameMessage = QStringLiteral("サービス名を入力してください。");
const QString kCommandMessage = QStringLiteral("フォアグラウンドコマンドを入力してください。");
const QString kFolderMessage = QStringLiteral("作業フォルダは絶対パスで指定してください。");
const QString kPortMessage = QStringLiteral("ポートは1〜65535の範囲で指定してください。");
const QString kReferenceMessage = QStringLiteral("LaunchAgentの参照情報が不足しています。");
const QString kLabelMessage = QStringLiteral("launchdラベルが正しくありません。");

// The baseline has to pass validation untouched, or each refusal case could fail for a reason
// other than its own change. The creation time is fixed at the epoch so that copies and
// comparisons are reproducible.
ManagedService validService()
{
    ManagedService service;
    service.id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    service.name = QStringLiteral("web");
    service.command = QStringLiteral("python3 -m http.server");
    service.workingDirectory = QStringLiteral("/tmp");
    service.port = 8080;
    service.createdAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return service;
}

// The message of the first failed rule, or an empty text when the record passes.
QString validationMessage(const ManagedService& service)
{
    try {
        service.validate();
    } catch (const ServiceError& error) {
        // All three accessors must carry the same text. fromStdString decodes UTF-8, so what() has
        // to be UTF-8 for the Japanese messages to match.
        EXPECT_EQ(error.errorDescription(), error.message());
        EXPECT_EQ(QString::fromStdString(error.what()), error.message());
        return error.message();
    }
    return {};
}

} // namespace

TEST(ManagedService, ValidateReportsTheFirstFailedRule)
{
    const QChar nul(u'\0');
    struct Case
    {
        const char* name;
        // Edits a fresh copy of the valid service in place; an empty expected text means the
        // edited record must still pass.
        std::function<void(ManagedService&)> change;
        QString expected;
    };
    // An ID must be a hyphenated UUID without braces, in either letter case. Blank covers Unicode
    // spaces too, as the U+3000 in the name case shows. The folder must begin at the root, so
    // ~/work is refused here although directoryError accepts it. Ports 1 and 65535 are the
    // inclusive ends, and no port at all is fine. Path and label of an imported agent come as a
    // pair or not at all.
    const Case cases[] = {
        {"valid own service", [](ManagedService&) {}, QString()},
        {"upper-case id", [](ManagedService& s) { s.id = s.id.toUpper(); }, QString()},
        {"no port", [](ManagedService& s) { s.port.reset(); }, QString()},
        {"port 1", [](ManagedService& s) { s.port = 1; }, QString()},
        {"port 65535", [](ManagedService& s) { s.port = 65535; }, QString()},
        {"imported pair",
         [](ManagedService& s) {
             s.importedPlistPath = QStringLiteral("/home/u/Library/LaunchAgents/a.plist");
             s.importedLabel = QStringLiteral("com.example.agent");
         },
         QString()},
        {"name with blanks at its ends", [](ManagedService& s) { s.name = QStringLiteral("  web \n"); }, QString()},
        {"id wrong and everything else too",
         [nul](ManagedService& s) {
             // The reset also empties the name, command and folder, and the port and label below
             // are bad as well. Only the ID message may appear, which fixes the ID as the first
             // rule checked.
             s = ManagedService();
             s.id = QStringLiteral("not-a-uuid");
             s.port = 0;
             s.importedLabel = QStringLiteral("bad label");
         },
         kIdMessage},
        {"id in braces", [](ManagedService& s) { s.id = u'{' + s.id + u'}'; }, kIdMessage},
        {"id without hyphens", [](ManagedService& s) { s.id.remove(u'-'); }, kIdMessage},
        {"id with a non-hex digit", [](ManagedService& s) { s.id[0] = u'g'; }, kIdMessage},
        {"id hyphen misplaced", [](ManagedService& s) { std::swap(s.id[8], s.id[9]); }, kIdMessage},
        {"name of blanks only", [](ManagedService& s) { s.name = QStringLiteral(" \t\n\u3000"); }, kNameMessage},
        {"empty command", [](ManagedService& s) { s.command = QStringLiteral("  \n"); }, kCommandMessage},
        {"command with NUL", [nul](ManagedService& s) { s.command = QStringLiteral("echo ") + nul + u'x'; },
         kCommandMessage},
        {"tilde folder", [](ManagedService& s) { s.workingDirectory = QStringLiteral("~/work"); }, kFolderMessage},
        {"relative folder", [](ManagedService& s) { s.workingDirectory = QStringLiteral("work"); }, kFolderMessage},
        {"folder with NUL", [nul](ManagedService& s) { s.workingDirectory = QStringLiteral("/tmp") + nul; },
         kFolderMessage},
        {"port 0", [](ManagedService& s) { s.port = 0; }, kPortMessage},
        {"port 65536", [](ManagedService& s) { s.port = 65536; }, kPortMessage},
        {"label without path", [](ManagedService& s) { s.importedLabel = QStringLiteral("com.example.a"); },
         kReferenceMessage},
        {"path without label", [](ManagedService& s) { s.importedPlistPath = QStringLiteral("/x.plist"); },
         kReferenceMessage},
        {"imported label with a blank",
         [](ManagedService& s) {
             // The path is set so that the rule about incomplete pairs is met and the label rule
             // is the one that fires.
             s.importedPlistPath = QStringLiteral("/x.plist");
             s.importedLabel = QStringLiteral("com.example agent");
         },
         kLabelMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManagedService service = validService();
        c.change(service);
        // Validation must report and not tidy up: an upper-case ID or a name with blanks around it
        // has to be unchanged afterwards.
        const ManagedService before = service;
        EXPECT_EQ(validationMessage(service), c.expected);
        EXPECT_EQ(service, before);
    }
}

TEST(ManagedService, LabelIsTheImportedOneElseDerivedFromTheId)
{
    ManagedService own = validService();
    // A service of its own gets a fixed prefix plus its ID, and the result must itself satisfy the
    // label rules.
    EXPECT_EQ(own.label(), QStringLiteral("com.velmora.service.0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_FALSE(own.isImported());
    EXPECT_TRUE(ManagedService::isValidLabel(own.label()));

    // The copy keeps its ID, which shows that the imported label takes precedence over the derived
    // one.
    ManagedService imported = own;
    imported.importedPlistPath = QStringLiteral("/p.plist");
    imported.importedLabel = QStringLiteral("org.example.thing");
    EXPECT_EQ(imported.label(), QStringLiteral("org.example.thing"));
    EXPECT_TRUE(imported.isImported());

    // The ID is random, so only its form can be checked: UUID text in lower case.
    const QString fresh = ManagedService::newId();
    EXPECT_TRUE(ManagedService::isUuidText(fresh));
    EXPECT_EQ(fresh, fresh.toLower());
}

TEST(ManagedService, IsValidLabelRules)
{
    // The length limit is 255 inclusive. Letters are ASCII only, so ä and the full-width ｃｏｍ fail
    // although Unicode classes them as letters; a slash and a space fail as well.
    const std::pair<QString, bool> cases[] = {
        {QString(), false},
        {QString(255, u'a'), true},
        {QString(256, u'a'), false},
        {QStringLiteral("com.example_agent-1"), true},
        {QStringLiteral("com.example agent"), false},
        {QStringLiteral("com.exämple"), false},
        {QStringLiteral("com/example"), false},
        {QStringLiteral("ｃｏｍ"), false},
    };
    for (const auto& [label, valid] : cases) {
        SCOPED_TRACE(label.toStdString());
        EXPECT_EQ(ManagedService::isValidLabel(label), valid);
    }
}

TEST(ManagedService, EqualityCoversEveryField)
{
    const ManagedService a = validService();
    ManagedService b = a;
    EXPECT_EQ(a, b);
    // One millisecond is enough to make two records differ, so times are compared at full
    // precision.
    b.createdAt = a.createdAt.addMSecs(1);
    EXPECT_NE(a, b);
    b = a;
    // An empty port is a value of its own and differs from 8080.
    b.port.reset();
    EXPECT_NE(a, b);

    ServiceStatus s1;
    s1.listenerPIDs = {10, 20};
    ServiceStatus s2 = s1;
    EXPECT_EQ(s1, s2);
    // The same IDs in another order make the statuses unequal. Code that fills the list needs a
    // stable order, or an unchanged state looks like a change.
    s2.listenerPIDs = {20, 10};
    EXPECT_NE(s1, s2);

    const LaunchAgentCandidate candidate{QStringLiteral("/a.plist"), QStringLiteral("a"), QStringLiteral("'/bin/a'")};
    // The identity is the property list path, so two files with the same label remain separate
    // candidates.
    EXPECT_EQ(candidate.id(), QStringLiteral("/a.plist"));
}

TEST(ServiceStatus, LastResultTitle)
{
    // No exit code yet is shown as unconfirmed and must not fall together with 0, which is
    // success. Other codes, negative ones included, are failures that show the signed number.
    const std::pair<std::optional<qint64>, QString> cases[] = {
        {std::nullopt, QStringLiteral("直近の結果：未確認")},
        {0, QStringLiteral("直近の結果：成功")},
        {1, QStringLiteral("直近の結果：失敗（終了コード 1）")},
        {-1, QStringLiteral("直近の結果：失敗（終了コード -1）")},
        {78, QStringLiteral("直近の結果：失敗（終了コード 78）")},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(expected.toStdString());
        ServiceStatus status;
        status.lastExitCode = code;
        EXPECT_EQ(status.lastResultTitle(), expected);
    }
}

TEST(ServiceInputValidation, PortError)
{
    const QString message = QStringLiteral("TCPポートは1〜65535の整数で入力してください。");
    // Empty or blank text is no error because the port is optional. Blanks around the number are
    // ignored and leading zeros are allowed, so 080 is 80. Signs, inner blanks and digits outside
    // ASCII are refused, and the 25-digit number must be caught as out of range and not wrap into
    // a valid port.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral(" \t\n"), std::nullopt},
        {QStringLiteral("  8080 \n"), std::nullopt},
        {QStringLiteral("080"), std::nullopt},
        {QStringLiteral("1"), std::nullopt},
        {QStringLiteral("65535"), std::nullopt},
        {QStringLiteral("0"), message},
        {QStringLiteral("65536"), message},
        {QStringLiteral("-1"), message},
        {QStringLiteral("+80"), message},
        {QStringLiteral("80a"), message},
        {QStringLiteral("80 80"), message},
        {QStringLiteral("８０８０"), message},
        {QStringLiteral("٨٠"), message},
        {QStringLiteral("1234567890123456789012345"), message},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ServiceInputValidation::portError(text), expected);
    }
}

TEST(ServiceInputValidation, DirectoryError)
{
    // The ~ cases pass only while this directory is the one ~ resolves to, since work and file.txt
    // are created under its path.
    test::TempHome home;
    const QString absoluteMessage = QStringLiteral("作業フォルダは絶対パス、または ~/ から始まるパスで入力してください。");
    const QString missingMessage = QStringLiteral("作業フォルダが存在しません。");
    // The setup steps use ASSERT because the cases below would give misleading results without
    // these entries on disk.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("work")));
    test::writeFile(home.filePath(QStringLiteral("file.txt")), "x");
    // symlink takes bytes, so encodeName converts each path to the encoding used for file names.
    ASSERT_EQ(::symlink(QFile::encodeName(home.filePath(QStringLiteral("work"))).constData(),
                        QFile::encodeName(home.filePath(QStringLiteral("link"))).constData()),
              0);
    // The target does not exist, but creating the link still succeeds; the check must follow the
    // link to notice.
    ASSERT_EQ(::symlink("/nonexistent-target", QFile::encodeName(home.filePath(QStringLiteral("dangling"))).constData()),
              0);

    // The form of the path is judged before the disk is consulted. Text is not trimmed, so a
    // leading blank before ~/work is refused, and ~name is not expanded. A link to a directory
    // counts as that directory, while a regular file or a dangling link gets the same message as a
    // missing folder.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QString(), absoluteMessage},
        {QStringLiteral("work"), absoluteMessage},
        {QStringLiteral(" ~/work"), absoluteMessage},
        {QStringLiteral("~no-such-user-velmora/work"), absoluteMessage},
        {QStringLiteral("/tmp") + QChar(u'\0'), absoluteMessage},
        {QStringLiteral("~"), std::nullopt},
        {QStringLiteral("~/work"), std::nullopt},
        {home.filePath(QStringLiteral("work")), std::nullopt},
        {home.filePath(QStringLiteral("link")), std::nullopt},
        {home.filePath(QStringLiteral("file.txt")), missingMessage},
        {home.filePath(QStringLiteral("missing")), missingMessage},
        {home.filePath(QStringLiteral("dangling")), missingMessage},
        {QStringLiteral("~/file.txt"), missingMessage},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ServiceInputValidation::directoryError(text), expected);
    }
}
