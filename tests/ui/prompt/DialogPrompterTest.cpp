/*
 * Opens alerts through DialogPrompter on a real parent window and answers them by click or by key.
 * The answer arrives in a callback as the index of the chosen button in the alert's own list, so
 * the tests store it and wait for it. The box is still open when alert() returns; the tests find
 * it among the parent's children and act on it there.
 */
#include "ui/prompt/DialogPrompter.h"

#include "support/SignalWait.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The order of the buttons defines the answers: 0 is cancel, 1 is the destructive one.
const Prompter::Alert deleteAlert{QStringLiteral("古い実行ログを削除しますか？"),
                                  QStringLiteral("この操作は取り消せません。"),
                                  {{QStringLiteral("キャンセル"), Prompter::ButtonRole::Cancel},
                                   {QStringLiteral("ログを削除"), Prompter::ButtonRole::Destructive}}};

// Polls until the parent has a message box that is visible. The result is null if none was ever
// found, so callers check it first.
QMessageBox* openBox(QWidget& parent)
{
    QMessageBox* box = nullptr;
    test::waitUntil([&] {
        box = parent.findChild<QMessageBox*>();
        return box && box->isVisible();
    });
    return box;
}

// Goes by the exact text because QMessageBox arranges its buttons by role and platform, not in the
// order of the alert's list.
QAbstractButton* buttonTitled(QMessageBox& box, const QString& title)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

TEST(DialogPrompter, AnswersWithTheClickedButtonAndTreatsEscapeAsCancel)
{
    struct Case
    {
        const char* name;
        std::function<void(QMessageBox&)> act;
        int expected;
    };
    const QList<Case> cases{
        {"destructive button", [](QMessageBox& box) { buttonTitled(box, QStringLiteral("ログを削除"))->click(); }, 1},
        {"cancel button", [](QMessageBox& box) { buttonTitled(box, QStringLiteral("キャンセル"))->click(); }, 0},
        {"escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.show();
        DialogPrompter prompter;
        // An optional keeps "not answered yet" apart from 0, which is a valid answer.
        std::optional<int> answer;
        prompter.alert(&parent, deleteAlert, [&](int index) { answer = index; });

        QMessageBox* box = openBox(parent);
        ASSERT_NE(box, nullptr);
        // Window modality blocks the parent window only, not the rest of the application.
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), deleteAlert.title);
        EXPECT_EQ(box->informativeText(), deleteAlert.message);
        c.act(*box);
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
    }
}

// The expected index follows the role, not the position: with the destructive button first, Return
// gives 1, the cancel button; with it last, 0. A button with the Default role wins over cancel, as
// in the third case.
TEST(DialogPrompter, ReturnAnswersTheDefaultButtonElseTheCancelButtonNeverADestructiveOne)
{
    using Role = Prompter::ButtonRole;
    struct Case
    {
        const char* name;
        QList<Prompter::Button> buttons;
        int expected;
    };
    // The destructive button in either place: the box's own choice of default follows the focus chain.
    const QList<Case> cases{
        {"destructive first", {{QStringLiteral("変更を破棄"), Role::Destructive}, {QStringLiteral("編集を続ける"), Role::Cancel}}, 1},
        {"destructive last", {{QStringLiteral("キャンセル"), Role::Cancel}, {QStringLiteral("ログを削除"), Role::Destructive}}, 0},
        {"a default button",
         {{QStringLiteral("キャンセル"), Role::Cancel}, {QStringLiteral("開始"), Role::Default}, {QStringLiteral("削除"), Role::Destructive}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.show();
        DialogPrompter prompter;
        std::optional<int> answer;
        prompter.alert(&parent, {QStringLiteral("確認"), QString(), c.buttons}, [&](int index) { answer = index; });

        QMessageBox* box = openBox(parent);
        ASSERT_NE(box, nullptr);
        // The focus widget belongs to the active window, so it can only be read once the box is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        // The key goes where a user's would: to the widget with the focus.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
    }
}

TEST(DialogPrompter, AlertWithoutButtonsOffersOkAndNothingAnswersAfterTheParentIsGone)
{
    DialogPrompter prompter;
    // Lives outside the block because the callback holds a reference to it and the parent, with
    // its box, is destroyed first.
    int answers = 0;
    {
        QWidget parent;
        parent.show();
        prompter.alert(&parent, {QStringLiteral("エラー"), QStringLiteral("保存できませんでした。"), {}},
                       [&](int) { ++answers; });
        QMessageBox* box = openBox(parent);
        ASSERT_NE(box, nullptr);
        // The alert was given an empty button list, so this single button was added by the
        // prompter.
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().constFirst()->text(), QStringLiteral("OK"));
    }
    // Lets anything still queued by the destroyed box run before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

} // namespace
} // namespace velmora
