/*
 * Drives the add/edit service form in two ways: through the bare ServiceFormModel, and through the
 * ServiceFormDialog that holds one and exposes it as model(). Saves and agent discovery finish
 * asynchronously in the store, so tests act, wait with settle(), waitUntil() or waitForCount(),
 * and read the store or widgets after that. Widgets are looked up by object name and their texts
 * compared literally, so a renamed object or a reworded message shows up here. Two tests point the
 * global theme at a local appearance object and reset it to null at their end.
 */
#include "ServicesFixture.h"

#include "../kit/ContrastProbe.h"
#include "../kit/FocusRingProbe.h"
#include "platform/linux/DesktopAppearance.h"
#include "ui/editor/FormBox.h"
#include "ui/kit/VelmoraTheme.h"

#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/prompt/DialogPrompter.h"
#include "ui/servicesview/ServiceFormDialog.h"
#include "ui/servicesview/ServiceFormModel.h"
#include "ui/tray/PopoverSwitch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

namespace velmora::test {
namespace {

// The factories share the fixture's store and home folder, so what one form saves is there for the
// next form built in the same test. Several tests rely on this to provoke duplicates and stale
// edits.
class ServiceFormTest : public ServicesFixture
{
protected:
    // The model comes back with appear() already called, so it has the snapshot that isDirty()
    // compares against. Nothing is awaited here: callers that need the opening work finished call
    // settle() themselves before they type or count runner calls.
    std::unique_ptr<ServiceFormModel> form(std::optional<ManagedService> editing = std::nullopt)
    {
        auto model = std::make_unique<ServiceFormModel>(*m_store, std::move(editing), m_home.path());
        model->appear();
        return model;
    }

    // Questions go to the fixture's m_prompter, where a test can inspect and answer them in code.
    // The sheet is returned settled, so opening work cannot change it in the middle of a test. The
    // check is an EXPECT because an ASSERT returns without a value, which a function with a result
    // cannot do.
    std::unique_ptr<ServiceFormDialog> dialog(std::optional<ManagedService> editing = std::nullopt)
    {
        auto sheet = std::make_unique<ServiceFormDialog>(*m_store, std::move(editing), m_home.path(), m_prompter);
        sheet->open();
        EXPECT_TRUE(settle());
        return sheet;
    }

    /** Saves and waits for the store to finish the action and its refresh. */
    bool save(ServiceFormModel& model)
    {
        // The spy has to exist before save() runs, or a signal sent early would be missed.
        QSignalSpy saved(&model, &ServiceFormModel::saved);
        model.save();
        // saving() goes back to false after a refusal as well as after a success, so the wait
        // alone says nothing about the outcome. The result comes from the signal count: 1 for a
        // stored record, 0 for a refusal. A doubled signal also yields false.
        EXPECT_TRUE(waitUntil([&] { return !model.saving(); }, 20000));
        EXPECT_TRUE(settle());
        return saved.count() == 1;
    }
};

TEST_F(ServiceFormTest, NewSheet_StartsInCommandModeWithTheHomeFolderAndAsksForAName)
{
    auto sheet = dialog();
    EXPECT_EQ(sheet->findChild<VelmoraLabel*>(QStringLiteral("serviceFormTitle"))->text(), QStringLiteral("サービス・LaunchAgentを追加"));
    EXPECT_EQ(sheet->findChild<VelmoraHeaderIcon*>(QStringLiteral("serviceFormIcon"))->symbol(), QStringLiteral("plus"));
    EXPECT_TRUE(sheet->findChild<QAbstractButton*>(QStringLiteral("serviceModeCommand"))->isChecked());
    EXPECT_FALSE(sheet->findChild<QAbstractButton*>(QStringLiteral("serviceModeImport"))->isChecked());
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("serviceNameField"))->text(), QString());
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("servicePortField"))->text(), QString());
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("serviceDirectoryField"))->text(), m_home.path());
    EXPECT_TRUE(sheet->findChild<PopoverSwitch*>(QStringLiteral("serviceKeepAliveSwitch"))->isOn());
    // The command is empty too at this point, but validation reports one message at a time and the
    // name rule comes first.
    EXPECT_EQ(sheet->findChild<VelmoraLabel*>(QStringLiteral("serviceFormValidation"))->text(), QStringLiteral("サービス名を入力してください。"));
    auto* save = sheet->findChild<VelmoraPrimaryButton*>(QStringLiteral("serviceFormSaveButton"));
    EXPECT_EQ(save->text(), QStringLiteral("サービスを登録"));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(sheet->width(), 648);
    EXPECT_EQ(sheet->minimumHeight(), 560);
    // At most 860, and never taller than the screen it opens on (SheetScreenFitTest).
    EXPECT_LE(sheet->maximumHeight(), 860);
}

TEST_F(ServiceFormTest, Placeholders_ShowLinuxExamples)
{
    auto sheet = dialog();
    const QString command = sheet->findChild<QPlainTextEdit*>(QStringLiteral("serviceCommandField"))->placeholderText();
    const QString folder = sheet->findChild<QLineEdit*>(QStringLiteral("serviceDirectoryField"))->placeholderText();
    EXPECT_EQ(command, QStringLiteral("/usr/bin/node server/index.js"));
    EXPECT_EQ(folder, QStringLiteral("~/projects/my-server"));
    for (const QString& text : {command, folder}) {
        EXPECT_FALSE(text.contains(QStringLiteral("homebrew")) || text.contains(QStringLiteral("Developer"))) << text.toStdString();
    }
}

TEST_F(ServiceFormTest, Controls_StandOutFromTheSheetInBothAppearances)
{
    // The theme is given the address of this local object. The sheet is declared after it and is
    // therefore destroyed before it.
    DesktopAppearance appearance;
    VelmoraTheme::setAppearance(&appearance);
    auto sheet = dialog();
    auto* keepAlive = sheet->findChild<PopoverSwitch*>(QStringLiteral("serviceKeepAliveSwitch"));
    // A new form starts with this switch on, so one click gives the off state that the list below
    // measures. The wait makes sure the change has arrived before anything is drawn.
    keepAlive->click();
    ASSERT_TRUE(waitUntil([&] { return !keepAlive->isOn(); }));
    QList<std::pair<QString, QWidget*>> controls{
        {QStringLiteral("off switch"), keepAlive},
        {QStringLiteral("unselected mode"), sheet->findChild<QWidget*>(QStringLiteral("serviceModeImport"))},
    };
    // A text field is the framed box around its editor.
    for (const char* name : {"serviceNameField", "servicePortField", "serviceDirectoryField", "serviceCommandField"}) {
        controls.append({QString::fromLatin1(name), sheet->findChild<QWidget*>(QString::fromLatin1(name))->parentWidget()});
    }
    auto* scroll = sheet->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        // The same open sheet is used for both appearances, so this also needs existing widgets to
        // redraw in the new colours and not just newly built ones.
        appearance.setOverride(mode);
        for (const auto& [name, widget] : controls) {
            // A control scrolled out of the body would be missing from the grabbed picture. The 8
            // pixel vertical margin keeps its outer edge and some of the background beside it in
            // view, and processEvents() lets the scroll take effect before the grab.
            scroll->ensureWidgetVisible(widget, 0, 8);
            QCoreApplication::processEvents();
            const QImage image = sheet->grab().toImage();
            // The rectangle is converted to sheet coordinates because the picture is of the whole
            // sheet, while a control's own geometry is relative to its parent.
            const EdgeContrast edge = weakestEdge(image, rectIn(widget, sheet.get()));
            EXPECT_GE(edge.ratio, 3.0) << name.toStdString() << (mode == AppearanceMode::Dark ? " dark: " : " light: ")
                                       << edge.describe().toStdString();
        }
    }
    // Detaches the theme from the local appearance object, which ends with this function; a later
    // test would otherwise start with a pointer to it.
    VelmoraTheme::setAppearance(nullptr);
}

TEST_F(ServiceFormTest, Validation_RulesInTheirOrder)
{
    // This path exists but is a plain file, which shows that the folder rule asks for a directory
    // and not just for something at that path.
    const QString file = m_home.filePath(QStringLiteral("work/file.txt"));
    writeFile(file, "x");
    const QString agent = writeAgent(QStringLiteral("com.example.valid"));
    const QString portText = QStringLiteral("TCPポートは1〜65535の整数で入力してください。");
    const QString missingFolder = QStringLiteral("作業フォルダが存在しません。");
    const QString unreadable = QStringLiteral("読み取り可能なLaunchAgentのplistファイルを選んでください。");
    // Most rows break one rule and fill the rest with valid values, so the expected text can only
    // come from that rule. Rows that break two show which is reported first: in import mode, port
    // 0 with a missing plist gives the port text.
    const struct
    {
        bool importing;
        // Blanks are treated differently per field. A name or command of blanks counts as empty,
        // and " 8080 " is a valid port. A plist of one blank counts as empty too, but a blank
        // before a real path stays part of it, so the file is not found. Port digits must be
        // ASCII: full-width digits and "+80" are refused. In a folder, "~" and "~/work" resolve
        // against the home folder given to the model.
        QString name, command, port, directory, plist;
        // No value means that the form is valid and may be saved.
        std::optional<QString> expected;
    } cases[] = {
        {false, QString(), QStringLiteral("run"), QString(), m_home.path(), QString(), QStringLiteral("サービス名を入力してください。")},
        {false, QStringLiteral(" \n\t"), QStringLiteral("run"), QString(), m_home.path(), QString(), QStringLiteral("サービス名を入力してください。")},
        {false, QStringLiteral("a"), QStringLiteral("  \n"), QString(), m_home.path(), agent, QStringLiteral("フォアグラウンドコマンドを入力してください。")},
        {true, QStringLiteral("a"), QStringLiteral("run"), QString(), m_home.path(), QStringLiteral(" "), QStringLiteral("LaunchAgentを選ぶか、plistのパスを入力してください。")},
        // The port comes before the folder.
        {false, QStringLiteral("a"), QStringLiteral("run"), QStringLiteral("0"), QStringLiteral("relative"), QString(), portText},
        {false, QStringLiteral("a"), QStringLiteral("run"), QStringLiteral("65536"), m_home.path(), QString(), portText},
        {false, QStringLiteral("a"), QStringLiteral("run"), QStringLiteral("８０８０"), m_home.path(), QString(), portText},
        {false, QStringLiteral("a"), QStringLiteral("run"), QStringLiteral("+80"), m_home.path(), QString(), portText},
        {false, QStringLiteral("a"), QStringLiteral("run"), QStringLiteral("80a"), m_home.path(), QString(), portText},
        {false, QStringLiteral("a"), QStringLiteral("run"), QStringLiteral(" 8080 "), m_home.path(), QString(), std::nullopt},
        {false, QStringLiteral("a"), QStringLiteral("run"), QStringLiteral("8080\n"), m_home.path(), QString(), std::nullopt},
        {false, QStringLiteral("a"), QStringLiteral("run"), QString(), QStringLiteral("relative/dir"), QString(),
         QStringLiteral("作業フォルダは絶対パス、または ~/ から始まるパスで入力してください。")},
        {false, QStringLiteral("a"), QStringLiteral("run"), QString(), QStringLiteral("~/missing"), QString(), missingFolder},
        {false, QStringLiteral("a"), QStringLiteral("run"), QString(), file, QString(), missingFolder},
        {false, QStringLiteral("a"), QStringLiteral("run"), QString(), QStringLiteral("~"), QString(), std::nullopt},
        {false, QStringLiteral("a"), QStringLiteral("run"), QString(), QStringLiteral("~/work"), QString(), std::nullopt},
        // The import mode has no folder rule, and checks the file last.
        {true, QStringLiteral("a"), QString(), QString(), QStringLiteral("relative"), agent, std::nullopt},
        {true, QStringLiteral("a"), QString(), QStringLiteral("0"), QString(), QStringLiteral("~/missing.plist"), portText},
        {true, QStringLiteral("a"), QString(), QString(), QString(), QStringLiteral("~/missing.plist"), unreadable},
        {true, QStringLiteral("a"), QString(), QString(), QString(), m_home.filePath(QStringLiteral("work")), unreadable},
        {true, QStringLiteral("a"), QString(), QString(), QString(), QStringLiteral("~/Library/LaunchAgents/com.example.valid.plist"), std::nullopt},
        {true, QStringLiteral("a"), QString(), QString(), QString(), QStringLiteral(" ") + agent, unreadable},
    };
    for (const auto& row : cases) {
        // appear() is not called, since validation depends on the field values and the file system
        // and needs neither the snapshot nor the discovered agents. A fresh model per row keeps
        // values from leaking into the next one.
        ServiceFormModel model(*m_store, std::nullopt, m_home.path());
        // All fields are set whatever the mode, so a row can also prove that a field is ignored:
        // the import row with the folder "relative" is valid, while the same kind of folder is
        // refused in command mode.
        model.setImporting(row.importing);
        model.setName(row.name);
        model.setCommand(row.command);
        model.setPort(row.port);
        model.setDirectory(row.directory);
        model.setPlist(row.plist);
        EXPECT_EQ(model.validationMessage(), row.expected)
            << row.importing << " [" << row.name.toStdString() << "] [" << row.port.toStdString() << "] ["
            << row.directory.toStdString() << "] [" << row.plist.toStdString() << "]";
        // canSave() and the message must agree in both directions; a disabled button without a
        // reason, or a reason beside an enabled button, fails here.
        EXPECT_EQ(model.canSave(), !row.expected);
    }
}

TEST_F(ServiceFormTest, Fields_ShowPortAndFolderErrorsTwiceAndReturnSaves)
{
    auto sheet = dialog();
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("serviceNameField"));
    // Keystrokes are used in place of the model's setters so that the path from widget to model
    // and back to the error labels is covered.
    QTest::keyClicks(name, QStringLiteral("web"));
    QTest::keyClicks(sheet->findChild<QPlainTextEdit*>(QStringLiteral("serviceCommandField")), QStringLiteral("/bin/sleep 60"));
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("servicePortField")), QStringLiteral("99999"));
    const QString portText = QStringLiteral("TCPポートは1〜65535の整数で入力してください。");
    EXPECT_EQ(sheet->findChild<VelmoraLabel*>(QStringLiteral("servicePortError"))->text(), portText);
    EXPECT_FALSE(sheet->findChild<VelmoraLabel*>(QStringLiteral("servicePortError"))->isHidden());
    EXPECT_EQ(sheet->findChild<VelmoraLabel*>(QStringLiteral("serviceFormValidation"))->text(), portText);
    EXPECT_FALSE(sheet->findChild<VelmoraPrimaryButton*>(QStringLiteral("serviceFormSaveButton"))->isEnabled());
    // Return with an error present saves nothing.
    QTest::keyClick(name, Qt::Key_Return);
    // A save would make the store busy at once, as the successful Return at the end of this test
    // shows, so an idle store means that none was started.
    EXPECT_FALSE(m_store->busy());

    // QLineEdit::clear() emits textChanged but not textEdited, as the change does not come from
    // the user. Setting the model as well makes its port empty whichever of the two signals the
    // sheet listens to.
    sheet->findChild<QLineEdit*>(QStringLiteral("servicePortField"))->clear();
    sheet->model().setPort(QString());
    auto* folder = sheet->findChild<QLineEdit*>(QStringLiteral("serviceDirectoryField"));
    // The field is prefilled with the home folder. Selecting it first makes the typed text replace
    // that path; otherwise the characters would be added to it.
    folder->selectAll();
    QTest::keyClicks(folder, QStringLiteral("~/nowhere"));
    EXPECT_EQ(sheet->findChild<VelmoraLabel*>(QStringLiteral("serviceDirectoryError"))->text(), QStringLiteral("作業フォルダが存在しません。"));
    EXPECT_EQ(sheet->findChild<VelmoraLabel*>(QStringLiteral("serviceFormValidation"))->text(), QStringLiteral("作業フォルダが存在しません。"));
    folder->selectAll();
    QTest::keyClicks(folder, QStringLiteral("~/work"));
    EXPECT_TRUE(sheet->findChild<VelmoraLabel*>(QStringLiteral("serviceFormValidation"))->isHidden());

    // Return in a single-line field saves; the multi-line command keeps Return for a new line.
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    QTest::keyClick(name, Qt::Key_Return);
    // The store is busy as soon as the key event returns, before any event loop runs, whereas the
    // sheet finishes only when the save has succeeded. That is why the next line waits.
    EXPECT_TRUE(m_store->busy());
    ASSERT_TRUE(waitForCount(finished, 1, 20000));
    ASSERT_EQ(m_store->services().size(), 1);
    // The folder was typed as "~/work" but the record holds the absolute path, so later users of
    // the record need not expand it.
    EXPECT_EQ(m_store->services().constFirst().workingDirectory, m_home.filePath(QStringLiteral("work")));
}

TEST_F(ServiceFormTest, Dirty_TracksTheSnapshotTakenAfterOpening)
{
    ServiceFormModel model(*m_store, std::nullopt, m_home.path());
    model.setName(QStringLiteral("typed before opening"));
    EXPECT_FALSE(model.isDirty()); // no snapshot yet
    // The name is emptied again before appear(), since the snapshot records the values present at
    // that moment and the checks below treat an empty name as unchanged.
    model.setName(QString());
    model.appear();
    ASSERT_TRUE(model.pristine());
    // The snapshot holds eight values. Adding a field to it changes this number, and a field left
    // out of it could be edited without the form becoming dirty.
    EXPECT_EQ(model.pristine()->size(), 8);
    EXPECT_FALSE(model.isDirty());
    model.setName(QStringLiteral("w"));
    EXPECT_TRUE(model.isDirty());
    model.setName(QString());
    // Going back to the old value makes the form clean again: the current values are compared with
    // the snapshot, and no "was touched" flag is kept.
    EXPECT_FALSE(model.isDirty());
    model.setImporting(true);
    EXPECT_TRUE(model.isDirty());
    model.setImporting(false);
    EXPECT_FALSE(model.isDirty());
    model.setKeepAlive(false);
    EXPECT_TRUE(model.isDirty());
    model.setKeepAlive(true);
    // A second appearance keeps the first snapshot.
    model.setPort(QStringLiteral("1"));
    // If this call took a new snapshot, port "1" would be part of it and the form would count as
    // clean, so the user's edit could be lost without a question.
    model.appear();
    EXPECT_TRUE(model.isDirty());
    // Lets the store work started by appear() end before the local model is destroyed.
    EXPECT_TRUE(settle());
}

TEST_F(ServiceFormTest, Closing_AsksOnlyWhileDirtyAndNeverWhileBusy)
{
    {
        // The clean sheet lives in its own block, so it is gone before the dirty one opens.
        auto sheet = dialog();
        QSignalSpy finished(sheet.get(), &QDialog::finished);
        sheet->reject(); // Escape
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(m_prompter.alerts.isEmpty());
    }
    auto sheet = dialog();
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("serviceNameField")), QStringLiteral("x"));
    sheet->findChild<QAbstractButton*>(QStringLiteral("serviceFormCancelButton"))->click();
    // click() returns while the question is still open, so the test can look at it, find the sheet
    // unfinished and then choose an answer.
    ASSERT_NE(m_prompter.openAlert(), nullptr);
    const Prompter::Alert asked = m_prompter.openAlert()->alert;
    EXPECT_EQ(asked.title, QStringLiteral("変更を破棄しますか？"));
    // Buttons are found by role, so the check holds for any button order. The role matters in
    // itself, because it separates the button that loses work from the one that keeps it.
    EXPECT_EQ(asked.buttons.at(Prompter::indexOf(asked, Prompter::ButtonRole::Destructive)).title, QStringLiteral("変更を破棄"));
    EXPECT_EQ(asked.buttons.at(Prompter::indexOf(asked, Prompter::ButtonRole::Cancel)).title, QStringLiteral("編集を続ける"));
    ASSERT_TRUE(m_prompter.answer(QStringLiteral("編集を続ける")));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(sheet->model().name(), QStringLiteral("x"));

    // The window manager's close asks the same question.
    sheet->close();
    EXPECT_EQ(finished.count(), 0);
    ASSERT_NE(m_prompter.openAlert(), nullptr);
    // Dismissing the question without choosing a button must not count as a discard; the finished
    // count is still 0 when it is next checked.
    ASSERT_TRUE(m_prompter.dismiss());

    // While the store runs an action, nothing closes the sheet and its content is disabled.
    QSemaphore gate;
    // The semaphore starts with no permits, so the action blocks in acquire() and keeps the store
    // busy until the test calls release(). The action refers to the local gate, so it has to end
    // before this function does, which await() below ensures.
    QFuture<bool> running = m_store->perform(QStringLiteral("x"), [&](const ServiceManager&) { gate.acquire(); });
    // The condition is never true on purpose: this only runs the event loop for 20 ms so that the
    // busy state reaches the widgets. The false result is expected and ignored.
    waitUntil([] { return false; }, 20);
    EXPECT_FALSE(sheet->findChild<QAbstractButton*>(QStringLiteral("serviceFormCloseButton"))->isEnabled());
    EXPECT_FALSE(sheet->findChild<QLineEdit*>(QStringLiteral("serviceNameField"))->isEnabled());
    // The sheet is still dirty, so a close request would normally add a question. An unchanged
    // count shows that the busy state is checked before the dirty state.
    const int alerts = static_cast<int>(m_prompter.alerts.size());
    sheet->reject();
    EXPECT_EQ(m_prompter.alerts.size(), alerts);
    EXPECT_EQ(finished.count(), 0);
    // The permit has to be given before await(), or the action could not finish and the wait could
    // not succeed.
    gate.release();
    EXPECT_TRUE(await(running));
    ASSERT_TRUE(settle());

    sheet->requestDismiss();
    ASSERT_TRUE(m_prompter.answer(QStringLiteral("変更を破棄")));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(m_store->services().isEmpty());
}

TEST_F(ServiceFormTest, DiscardQuestion_ReturnKeepsEditing)
{
    // This prompter shows a real message box, which is needed here because the default button and
    // the return of the focus depend on real windows.
    DialogPrompter boxes;
    ServiceFormDialog sheet(*m_store, std::nullopt, m_home.path(), boxes);
    sheet.open();
    sheet.activateWindow();
    // Key focus is only meaningful in the active window, and the checks below read
    // QApplication::focusWidget().
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ASSERT_TRUE(settle());
    QSignalSpy finished(&sheet, &QDialog::finished);
    auto* name = sheet.findChild<QLineEdit*>(QStringLiteral("serviceNameField"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("api"));

    QTest::keyClick(name, Qt::Key_Escape);
    QMessageBox* box = nullptr;
    // The box is recognised by being the active window. The lambda stores it in the outer
    // variable, and the wait goes on while the cast gives null, as it does while the sheet is
    // still active.
    ASSERT_TRUE(waitUntil([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeWindow())) != nullptr; }));
    // Return goes to whatever has the focus inside the box and not to a named button, so this
    // tests what a user gets by pressing the key without looking.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The focus moves back to the field only when the sheet is active again, so it is read after
    // this wait.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &sheet; }));
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(name->text(), QStringLiteral("api"));
}

TEST_F(ServiceFormTest, TabStops_FollowTheReadingOrderAndEachShowsItsFocusInBothAppearances)
{
    DesktopAppearance appearance;
    VelmoraTheme::setAppearance(&appearance);
    for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        // Set before the sheet is built, so each appearance gets a fresh sheet and a fresh walk
        // through the tab chain.
        appearance.setOverride(mode);
        auto sheet = dialog();
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        // A new service restarts after it exits: "終了後に再起動" is on, and its ring must stand out from the "on" track.
        ASSERT_TRUE(sheet->findChild<PopoverSwitch*>(QStringLiteral("serviceKeepAliveSwitch"))->isOn());
        // The chosen mode card and the other one both show the focus.
        // A text field's focus shows on the box it sits in.
        const auto markedArea = [&sheet](QWidget* stop) -> QWidget* {
            // Decides where the walk looks for the focus mark. Buttons, cards and switches are
            // their own area. For an editor the parents are climbed to the nearest FormBox,
            // stopping at the sheet; if there is none, the editor itself is used.
            if (!qobject_cast<QLineEdit*>(stop) && !qobject_cast<QPlainTextEdit*>(stop)) {
                return stop;
            }
            for (QWidget* w = stop; w && w != sheet.get(); w = w->parentWidget()) {
                if (qobject_cast<FormBox*>(w)) {
                    return w;
                }
            }
            return stop;
        };
        const QList<FocusStop> stops = walkTabChain(*sheet, *sheet->findChild<QWidget*>(QStringLiteral("serviceFormCloseButton")),
                                                    *sheet->findChild<QScrollArea*>(), markedArea);
        QStringList names;
        for (const FocusStop& stop : stops) {
            names.append(QString::fromStdString(stopName(stop)));
        }
        ASSERT_GE(names.size(), 3) << names.join(QStringLiteral(", ")).toStdString();
        // The first three stops are fixed exactly. Further down only presence is checked, so other
        // stops may lie between the listed ones. The save button is not listed because a new form
        // has no name yet, which disables it, and Tab skips disabled widgets.
        EXPECT_EQ(names.mid(0, 3), QStringList({QStringLiteral("serviceFormCloseButton"), QStringLiteral("serviceModeCommand"),
                                                QStringLiteral("serviceModeImport")}));
        for (const char* name : {"serviceNameField", "servicePortField", "serviceDirectoryField", "serviceCommandField",
                                 "serviceKeepAliveSwitch", "serviceFormCancelButton"}) {
            EXPECT_TRUE(names.contains(QLatin1String(name))) << name << " missing from " << names.join(QStringLiteral(", ")).toStdString();
        }
        // Two checks per stop: its focus mark must be visible, and it must come after its
        // predecessor in reading order. The first stop has no predecessor. Comparing neighbours is
        // enough to find the place where the order jumps back, and the message names both.
        for (qsizetype i = 0; i < stops.size(); ++i) {
            EXPECT_TRUE(stops[i].mark.shows()) << stopName(stops[i]) << ": " << stops[i].mark.describe();
            if (i > 0) {
                EXPECT_TRUE(readsAfter(stops[i - 1], stops[i])) << stopName(stops[i - 1]) << " before " << stopName(stops[i]);
            }
        }
    }
    VelmoraTheme::setAppearance(nullptr);
}

TEST_F(ServiceFormTest, TabStops_EveryModeShowsEachStopOnScreenInBothAppearances)
{
    writeAgent(QStringLiteral("com.example.found"));
    const ManagedService agent =
        manager().importAgent(writeAgent(QStringLiteral("com.example.edited")), QStringLiteral("Edited"), std::nullopt);
    // The agent was imported through the manager and not through the store, so the store has to
    // read the records again before a sheet edits one of them.
    refresh();
    AppAppearance appearance;
    const struct
    {
        const char* what;
        std::optional<ManagedService> editing;
        bool importing;
        // Finding this stop in the walk proves that the intended mode was really showing; without
        // it the test could pass three times on the same set of controls.
        const char* inside; // a stop only that mode has
    } modes[] = {
        {"new command", std::nullopt, false, "serviceCommandField"},
        {"new import", std::nullopt, true, "serviceAgentPicker"},
        {"imported agent with its XML", agent, true, "serviceXmlEditor"},
    };
    for (const AppearanceMode mode : AppAppearance::modes) {
        appearance.set(mode);
        for (const auto& row : modes) {
            SCOPED_TRACE(std::string(row.what) + ", " + AppAppearance::name(mode));
            auto sheet = dialog(row.editing);
            sheet->model().setImporting(row.importing);
            sheet->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
            QWidget* close = sheet->findChild<QWidget*>(QStringLiteral("serviceFormCloseButton"));
            // The second lap starts with the body scrolled to its end by the first.
            for (int lap = 0; lap < 2; ++lap) {
                const QList<ShownStop> stops = walkShownStops(*sheet, *close);
                QStringList names;
                for (const ShownStop& stop : stops) {
                    names.append(stop.widget->objectName());
                }
                EXPECT_TRUE(names.contains(QLatin1String(row.inside))) << names.join(u", ").toStdString();
                EXPECT_TRUE(names.contains(QStringLiteral("serviceFormCancelButton"))) << names.join(u", ").toStdString();
                // hiddenStops() gives a text that is empty when every stop was on screen, so a
                // failure prints the stops at fault.
                EXPECT_EQ(hiddenStops(stops), QString()) << "lap " << lap + 1;
            }
        }
    }
}

TEST_F(ServiceFormTest, SaveNewCommand_StoresTheRecordAsTypedAndStartsNothing)
{
    auto model = form();
    // Opening the form starts work of its own. It has to be over before the runner's record is
    // cleared below, or its calls could be mistaken for calls made by the save.
    ASSERT_TRUE(settle());
    model->setName(QStringLiteral("  web  "));
    model->setCommand(QStringLiteral("  /usr/bin/python3 -m http.server 'a b' \"ç\"  "));
    model->setDirectory(QStringLiteral("~/work"));
    model->setPort(QStringLiteral("8080"));
    model->setKeepAlive(false);
    // From here on the runner's record covers the save alone, which the check for "bootstrap"
    // depends on.
    m_runner->clear();
    ASSERT_TRUE(save(*model));
    EXPECT_EQ(m_store->notice(), QStringLiteral("登録しました。プロセスの開始・停止は行っていません。"));
    ASSERT_EQ(m_store->services().size(), 1);
    const ManagedService stored = m_store->services().constFirst();
    // The name loses its surrounding blanks, while the command keeps its blanks, quotes and
    // non-ASCII letters unchanged. Trimming the command as well would break the second of these
    // checks.
    EXPECT_EQ(stored.name, QStringLiteral("web"));
    EXPECT_EQ(stored.command, QStringLiteral("  /usr/bin/python3 -m http.server 'a b' \"ç\"  "));
    EXPECT_EQ(stored.workingDirectory, m_home.filePath(QStringLiteral("work")));
    EXPECT_EQ(stored.port, 8080);
    EXPECT_FALSE(stored.keepAlive);
    EXPECT_FALSE(stored.autoStart);
    EXPECT_FALSE(stored.importedPlistPath);
    EXPECT_EQ(stored.id, stored.id.toLower());
    EXPECT_TRUE(ManagedService::isUuidText(stored.id));
    // "bootstrap" is the launchd verb that loads a job. Its absence shows that registering a
    // service only writes the record.
    EXPECT_FALSE(m_runner->verbs().contains(QStringLiteral("bootstrap")));

    // A second record with the same name is refused; the text moves into the form, not into an alert.
    auto again = form();
    ASSERT_TRUE(settle());
    // Differs from the stored "web" only in case, so names are compared without regard to it. The
    // port stays empty and cannot cause the clash instead.
    again->setName(QStringLiteral("WEB"));
    again->setCommand(QStringLiteral("run"));
    EXPECT_FALSE(save(*again));
    EXPECT_EQ(again->formError(), QStringLiteral("同じ名前、ポート、launchdラベルのサービスがすでに登録されています。"));
    // The error is taken out of the store when the form receives it, so the same failure is not
    // reported in two places.
    EXPECT_FALSE(m_store->error());
    EXPECT_EQ(again->name(), QStringLiteral("WEB"));

    // A port ending in a line break passes the footer check but not the save.
    again->setName(QStringLiteral("other"));
    again->setPort(QStringLiteral("8081\n"));
    EXPECT_TRUE(again->canSave());
    EXPECT_FALSE(save(*again));
    EXPECT_EQ(again->formError(), QStringLiteral("ポートは1〜65535の範囲で入力してください。"));
    EXPECT_EQ(m_store->services().size(), 1);
    // A command with a line feed inside is stored as typed.
    again->setPort(QStringLiteral("\t8081 "));
    // The port with a tab before and a blank after it is accepted by the save as well, so of the
    // two values tried it is only the line break that the save refuses.
    again->setCommand(QStringLiteral("echo '日本語'\nexec sleep 60"));
    EXPECT_TRUE(save(*again));
    EXPECT_EQ(m_store->services().size(), 2);
}

TEST_F(ServiceFormTest, Import_AddsAnAgentFromThePickerAndIgnoresCommandFields)
{
    const QString path = writeAgent(QStringLiteral("com.example.api"));
    writeAgent(QStringLiteral("com.apple.system"));
    // No refresh runs here, so the automatic import does not take the agent before the form does.
    auto sheet = dialog();
    auto* picker = sheet->findChild<QComboBox*>(QStringLiteral("serviceAgentPicker"));
    sheet->findChild<QAbstractButton*>(QStringLiteral("serviceModeImport"))->click();
    // Discovery runs in the background, so the picker fills later. Two agents were written but the
    // expected count of 2 is the prompt plus one agent: the one with a com.apple label is left
    // out.
    ASSERT_TRUE(waitUntil([&] { return picker->count() == 2; }));
    EXPECT_TRUE(sheet->model().importing());
    EXPECT_TRUE(sheet->model().isDirty());
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("エージェントを選択…"));
    EXPECT_EQ(picker->itemText(1), QStringLiteral("com.example.api"));
    EXPECT_TRUE(sheet->findChild<VelmoraLabel*>(QStringLiteral("serviceAgentPickerHint"))->isHidden());
    picker->setCurrentIndex(1);
    // QComboBox emits activated() only for a choice made by the user, not for setCurrentIndex(),
    // so the signal is sent by hand.
    emit picker->activated(1);
    EXPECT_EQ(sheet->model().plist(), path);
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("servicePlistField"))->text(), path);
    EXPECT_EQ(sheet->model().name(), QString()); // never filled from the agent
    // Choosing the prompt row clears the path, so an earlier choice cannot stay behind unseen. The
    // agent is then picked again for the save below.
    emit picker->activated(0);
    EXPECT_EQ(sheet->model().plist(), QString());
    emit picker->activated(1);

    sheet->model().setName(QStringLiteral("API"));
    sheet->model().setCommand(QStringLiteral("ignored"));
    // In command mode this relative folder would block the save. Here it must neither block it nor
    // reach the record.
    sheet->model().setDirectory(QStringLiteral("relative ignored"));
    sheet->model().setPort(QStringLiteral("5291"));
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    sheet->findChild<QAbstractButton*>(QStringLiteral("serviceFormSaveButton"))->click();
    ASSERT_TRUE(waitForCount(finished, 1, 20000));
    ASSERT_TRUE(settle());
    ASSERT_EQ(m_store->services().size(), 1);
    const ManagedService imported = m_store->services().constFirst();
    EXPECT_EQ(imported.name, QStringLiteral("API"));
    EXPECT_EQ(imported.port, 5291);
    EXPECT_EQ(imported.importedLabel, QStringLiteral("com.example.api"));
    // The command comes from the agent's own argument list, each argument in single quotes, and
    // not from the text "ignored" set above.
    EXPECT_EQ(imported.command, QStringLiteral("'/bin/sleep' '600'"));
    EXPECT_TRUE(m_prompter.alerts.isEmpty());

    // With nothing left to import the picker offers only the prompt, with the hint.
    auto next = dialog();
    next->findChild<QAbstractButton*>(QStringLiteral("serviceModeImport"))->click();
    // The store still holds the earlier candidates until the new discovery replaces them.
    EXPECT_TRUE(waitUntil([&] { return next->findChild<QComboBox*>(QStringLiteral("serviceAgentPicker"))->count() == 1; }));
    EXPECT_FALSE(next->findChild<VelmoraLabel*>(QStringLiteral("serviceAgentPickerHint"))->isHidden());
}

TEST_F(ServiceFormTest, Opening_MovesAnyStoreFailureIntoTheForm)
{
    // Set before the form exists, so the form has to pick up a failure that it did not cause.
    m_store->setError(QStringLiteral("earlier failure"));
    auto model = form();
    ASSERT_TRUE(waitUntil([&] { return model->formError().has_value(); }));
    EXPECT_EQ(model->formError(), QStringLiteral("earlier failure"));
    EXPECT_FALSE(m_store->error());
}

TEST_F(ServiceFormTest, EditImported_RoutesByTheXmlAndRefusesAStaleOrInvalidEdit)
{
    const QString path = writeAgent(QStringLiteral("com.example.edit"),
                                    QStringLiteral("<key>StandardOutPath</key><string>/tmp/x.log</string>"));
    const ManagedService agent = manager().importAgent(path, QStringLiteral("Edit me"), std::nullopt);
    refresh();
    // The bytes before any edit. Later steps compare against them to prove that a refused or plain
    // save left the file alone.
    const QByteArray original = readFile(path);

    auto sheet = dialog(agent);
    ServiceFormModel& model = sheet->model();
    EXPECT_EQ(sheet->findChild<VelmoraLabel*>(QStringLiteral("serviceFormTitle"))->text(), QStringLiteral("サービス・LaunchAgentを編集"));
    // isVisibleTo() asks whether the widget would show if the sheet did, so the answer concerns
    // the mode card alone. An edit can change neither the mode nor the plist path.
    EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("serviceModeCommand"))->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->findChild<QLineEdit*>(QStringLiteral("servicePlistField"))->isEnabled());
    EXPECT_EQ(sheet->findChild<VelmoraPrimaryButton*>(QStringLiteral("serviceFormSaveButton"))->text(), QStringLiteral("変更を保存"));
    ASSERT_FALSE(model.agentXML().isEmpty());
    EXPECT_EQ(model.agentXML(), model.originalXML());
    EXPECT_FALSE(model.isDirty()); // the loaded XML is part of the snapshot
    EXPECT_EQ(sheet->findChild<QPlainTextEdit*>(QStringLiteral("serviceXmlEditor"))->toPlainText(), model.agentXML());

    // A changed XML, changed back, is a plain update of name and port: the file stays as it was.
    const QString xml = model.agentXML();
    model.setAgentXML(xml + QStringLiteral(" "));
    EXPECT_TRUE(model.isDirty());
    // The save compares the current XML with the loaded one. As they are equal again, it takes the
    // route that updates only the record, and the missing backup file below confirms that the
    // agent was not rewritten.
    model.setAgentXML(xml);
    model.setName(QStringLiteral("Edited"));
    ASSERT_TRUE(save(model));
    EXPECT_EQ(m_store->notice(), QStringLiteral("サービスを更新しました。"));
    EXPECT_EQ(readFile(path), original);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".velmora-backup")));
    EXPECT_EQ(m_store->services().constFirst().name, QStringLiteral("Edited"));

    // Label changes and text that does not parse are refused with the manager's text, a parse failure with the
    // parser's reason and, in XML, its line and column; nothing is written.
    ManagedService edited = m_store->services().constFirst();
    const QString invalid = QStringLiteral("有効なplistを入力してください。Labelは変更できません。");
    const struct
    {
        // The last row passes its length, 8 characters of "bplist00" plus 2 more, so 10. It has
        // the start of a binary property list but far too little content.
        QString xml;
        // A changed label still parses, so that row gets the general text without a parser reason.
        // Positions count from 1: "<plist><dict><key>Label" is 7 + 6 + 5 + 5 = 23 characters long,
        // and the error is reported at column 24, just past the end.
        QString error;
    } refused[] = {
        {QString(xml).replace(QStringLiteral("com.example.edit"), QStringLiteral("com.example.other")), invalid},
        {QString(xml).replace(QStringLiteral("<string>600</string>"), QStringLiteral("<string>600</strin>")),
         invalid + QStringLiteral(" 解析エラー: expected </string> (line 10, column 14)")},
        {QStringLiteral("<plist><dict><key>Label"), invalid + QStringLiteral(" 解析エラー: unterminated <key> (line 1, column 24)")},
        {QString::fromLatin1("bplist00\x01\x02", 10), invalid + QStringLiteral(" 解析エラー: binary property list too short")},
    };
    for (const auto& row : refused) {
        // A new form for each row, so that an error from the row before cannot satisfy the check.
        // Comparing the file each time catches a write by the row that caused it.
        auto editing = form(edited);
        editing->setAgentXML(row.xml);
        EXPECT_FALSE(save(*editing)) << row.xml.toStdString();
        EXPECT_EQ(editing->formError(), row.error);
        EXPECT_EQ(readFile(path), original);
    }

    // An accepted XML edit keeps a backup of the old bytes beside the agent.
    auto editing = form(edited);
    editing->setAgentXML(QString(xml).replace(QStringLiteral("<string>600</string>"), QStringLiteral("<string>700</string>")));
    ASSERT_TRUE(save(*editing));
    EXPECT_EQ(readFile(path + QStringLiteral(".velmora-backup")), original);
    EXPECT_TRUE(readFile(path).contains("700"));
    // The record's command follows the edited file, so the service list and the agent agree after
    // the save.
    EXPECT_EQ(m_store->services().constFirst().command, QStringLiteral("'/bin/sleep' '700'"));

    // A sheet opened before someone else changed the file refuses to overwrite it.
    auto stale = form(m_store->services().constFirst());
    const QByteArray current = readFile(path);
    // The stale form has loaded 700, the file now says 800, and the form tries to save 900. The
    // save finds that the file no longer matches what was loaded and refuses, so 800 survives.
    writeFile(path, QByteArray(current).replace("700", "800"));
    stale->setAgentXML(QString(stale->agentXML()).replace(QStringLiteral("700"), QStringLiteral("900")));
    EXPECT_FALSE(save(*stale));
    EXPECT_EQ(stale->formError(), QStringLiteral("元のplistが変更されました。編集画面を開き直してください。"));
    EXPECT_TRUE(readFile(path).contains("800"));

    // A loaded agent must stop first.
    setLoaded(m_store->services().constFirst(), 4321);
    auto running = form(m_store->services().constFirst());
    // One added line break is enough to make the XML differ from the loaded text. Without it the
    // save would be a plain update of the record and would not reach the rule about loaded agents.
    running->setAgentXML(QString(running->agentXML()) + QStringLiteral("\n"));
    EXPECT_FALSE(save(*running));
    EXPECT_EQ(running->formError(), QStringLiteral("設定を保存する前にLaunchAgentを停止してください。保存後に「開始」で反映できます。"));
}

TEST_F(ServiceFormTest, EditImported_UnreadableAgentShowsTheLoadFailureAndCannotSave)
{
    const QString path = writeAgent(QStringLiteral("com.example.gone"));
    const ManagedService agent = manager().importAgent(path, QStringLiteral("Gone"), std::nullopt);
    // The file now carries another label than the imported record, so it can be read but is no
    // longer the same agent.
    writeFile(path, QByteArray(readFile(path)).replace("com.example.gone", "com.example.renamed"));
    auto model = form(agent);
    // Checked right after form() with no wait, so the agent's XML is loaded within appear()
    // itself.
    EXPECT_EQ(model->formError(), QStringLiteral("読み込んだLaunchAgentのラベルが変更されています。"));
    EXPECT_TRUE(model->agentXML().isEmpty());
    // A failed load leaves the form clean, so it can be closed without a question about changes
    // the user never made.
    EXPECT_FALSE(model->isDirty());
    // The check for a readable file is made when validationMessage() is called, so a file that
    // vanishes while the form is open is noticed.
    QFile::remove(path);
    model->setName(QStringLiteral("New name"));
    EXPECT_EQ(model->validationMessage(), QStringLiteral("読み取り可能なLaunchAgentのplistファイルを選んでください。"));
}

TEST_F(ServiceFormTest, EditOwn_RefusedWhileLoadedKeepsTheEdits)
{
    ManagedService web = own(QStringLiteral("web"), 8080);
    manager().registerService(web);
    refresh();
    auto sheet = dialog(web);
    EXPECT_EQ(sheet->findChild<VelmoraHeaderIcon*>(QStringLiteral("serviceFormIcon"))->symbol(), QStringLiteral("pencil"));
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("servicePortField"))->text(), QStringLiteral("8080"));
    EXPECT_EQ(sheet->findChild<QPlainTextEdit*>(QStringLiteral("serviceCommandField"))->toPlainText(), web.command);
    // Loaded only after the sheet has opened, so the refusal must come from the state at the time
    // of the save and not from what was known on opening.
    setLoaded(web, 99);
    sheet->model().setCommand(QStringLiteral("/bin/sleep 5"));
    sheet->model().save();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(waitUntil([&] { return sheet->model().formError().has_value(); }));
    EXPECT_EQ(sheet->model().formError(), QStringLiteral("コマンドや設定を編集する前にサービスを停止してください。"));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->model().command(), QStringLiteral("/bin/sleep 5"));
    EXPECT_FALSE(m_store->error());

    // The same sheet saves again with the edits it kept. Once the service is unloaded nothing else
    // needs to be corrected or typed again.
    setUnloaded(web);
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    sheet->model().save();
    ASSERT_TRUE(waitForCount(finished, 1, 20000));
    EXPECT_TRUE(m_prompter.alerts.isEmpty()); // closed although dirty
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_store->services().constFirst().command, QStringLiteral("/bin/sleep 5"));
    // The id stays the same, so the save changed the existing record and did not add a new one in
    // its place.
    EXPECT_EQ(m_store->services().constFirst().id, web.id);
}

TEST_F(ServiceFormTest, Footer_ButtonsSitAtTheTrailingEndTwelveApartWithOrWithoutAMessage)
{
    ManagedService web = own(QStringLiteral("web"), 8080);
    manager().registerService(web);
    refresh();
    const struct
    {
        const char* name;
        std::optional<ManagedService> editing;
        // Whether the footer shows validation text. A new form lacks a name and so has a message;
        // the stored record is valid and has none. The buttons must sit in the same place in both
        // cases.
        bool message;
    } sheets[] = {{"adding, with the footer's message", std::nullopt, true}, {"editing a valid record", web, false}};
    for (const auto& row : sheets) {
        SCOPED_TRACE(row.name);
        auto sheet = dialog(row.editing);
        // Lets pending layout work finish, since the positions below are only final after it.
        QCoreApplication::processEvents();
        auto* cancel = sheet->findChild<QWidget*>(QStringLiteral("serviceFormCancelButton"));
        auto* save = sheet->findChild<QWidget*>(QStringLiteral("serviceFormSaveButton"));
        ASSERT_TRUE(cancel && save);
        EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("serviceFormValidation"))->isVisible(), row.message);
        const QWidget* footer = save->parentWidget();
        // Both buttons need the same parent, because x() is relative to the parent and the sums
        // below mix the values of the two.
        ASSERT_EQ(cancel->parentWidget(), footer);
        // x() plus width() is the first column past the button, so the difference is the exact
        // gap: 12 pixels between the buttons, and 24 from the save button to the footer's end.
        EXPECT_EQ(save->x() - (cancel->x() + cancel->width()), 12);
        EXPECT_EQ(footer->width() - (save->x() + save->width()), 24);
        EXPECT_EQ(cancel->geometry().center().y(), save->geometry().center().y());
    }
}

TEST_F(ServiceFormTest, RefusedSave_BringsItsMessageIntoViewAndKeepsTheFocusInTheForm)
{
    const QString path = writeAgent(QStringLiteral("com.example.refused"));
    const ManagedService agent = manager().importAgent(path, QStringLiteral("Refused"), std::nullopt);
    refresh();
    // The message stands below the XML editor, out of view while the user is at the top of the form.
    const struct
    {
        const char* name;
        bool running;
        const char* control;
    } refusals[] = {
        {"malformed XML, saved with the button", false, "serviceFormSaveButton"},
        {"agent still running, saved with Return in the name field", true, "serviceNameField"},
    };
    for (const auto& row : refusals) {
        SCOPED_TRACE(row.name);
        if (row.running) {
            // The agent stays loaded from here on, so the row that needs it running has to come
            // last; the malformed XML row expects it to be stopped.
            setLoaded(agent, 4321);
        }
        auto sheet = dialog(agent);
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        auto* xml = sheet->findChild<QPlainTextEdit*>(QStringLiteral("serviceXmlEditor"));
        auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("serviceFormScroll"));
        auto* control = sheet->findChild<QWidget*>(QLatin1String(row.control));
        ASSERT_TRUE(xml && scroll && control);
        // Both texts differ from the loaded XML, so both saves go through the agent's file: one
        // with text that does not parse, the other with valid text for an agent that is running.
        xml->setPlainText(row.running ? xml->toPlainText() + QStringLiteral("\n") : QStringLiteral("<plist><dict><key>Label"));
        // Back to the top after the editor was changed. The message is then out of view when the
        // save starts, and only a scroll by the sheet can bring it in.
        scroll->verticalScrollBar()->setValue(0);
        if (row.running) {
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Return);
        } else {
            QTest::mouseClick(control, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return !sheet->model().saving(); }, 20000));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(sheet->model().formError().has_value());
        EXPECT_TRUE(sheet->isVisible());

        auto* message = sheet->findChild<QWidget*>(QStringLiteral("serviceFormError"));
        ASSERT_TRUE(message->isVisible());
        // The message's rectangle in viewport coordinates. contains() needs all of it inside, so a
        // message cut off at the lower edge fails.
        const QRect shown(message->mapTo(scroll->viewport(), QPoint(0, 0)), message->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
            << "message at y " << shown.y() << ", viewport " << scroll->viewport()->height() << " high";
        EXPECT_TRUE(sheet->isActiveWindow());
        // The sheet's fields are disabled while the store is busy, and Qt takes the focus away
        // from a disabled widget. After a refusal the focus must be back on the control that
        // started the save, so the user can go on with the keyboard.
        EXPECT_EQ(sheet->focusWidget(), control);
        EXPECT_TRUE(control->hasFocus());
    }
}

} // namespace
} // namespace velmora::test
