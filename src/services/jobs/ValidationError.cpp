/*
 * Maps each failed rule to its Japanese message, filling length limits from the class constants so
 * text and limit stay in step.
 */
#include "services/jobs/ValidationError.h"

namespace velmora {

QString ValidationError::message() const
{
    switch (m_kind) {
    case Kind::NameTooLong:
        // With the limit at 100, %1 becomes 100.
        return QStringLiteral("名前は%1文字以内で入力してください。").arg(maxNameLength);
    case Kind::ScheduleInvalid:
        // Only this message carries the parser's text.
        return QStringLiteral("スケジュールが正しくありません：") + m_parserMessage;
    case Kind::CommandTooLong:
        return QStringLiteral("コマンドは%1文字以内で入力してください。").arg(maxCommandLength);
    case Kind::PromptTooLong:
        return QStringLiteral("プロンプトは%1文字以内で入力してください。").arg(maxPromptLength);
    case Kind::NameEmpty:
        return QStringLiteral("名前を入力してください。");
    case Kind::CommandEmpty:
        return QStringLiteral("コマンドを入力してください。");
    case Kind::PromptEmpty:
        return QStringLiteral("プロンプトを入力してください。");
    case Kind::WorkingDirectoryInvalid:
        return QStringLiteral("作業フォルダはホーム（~）または /tmp 配下の既存フォルダを指定してください。");
    case Kind::CommandPermissionRequired:
        return QStringLiteral("シェルコマンドを登録する前に無人実行を許可してください。");
    }
    // Each listed kind returns above; this covers a value outside the enumerators with an empty
    // string.
    return {};
}

} // namespace velmora
