/*
 * Builds the error values of failed requests and turns them into user-facing text: http and
 * decoding fill the fields that description reads for those kinds, while the other kinds give
 * fixed text.
 */
#include "core/routines/ClaudeRoutineAPIError.h"

namespace velmora {

ClaudeRoutineAPIError ClaudeRoutineAPIError::http(int status, QString message, std::optional<QString> requestID)
{
    return {Kind::Http, status, std::move(message), std::move(requestID)};
}

ClaudeRoutineAPIError ClaudeRoutineAPIError::decoding(QString description)
{
    // The zero only fills the status slot; description does not print it for this kind.
    return {Kind::Decoding, 0, std::move(description), std::nullopt};
}

QString ClaudeRoutineAPIError::description() const
{
    switch (kind) {
    case Kind::Http: {
        // Status 404, message "Not Found" and request ID "abc" give "Claude Routine API: HTTP 404
        // Not Found (abc)". Without a request ID the parentheses are left out.
        QString text = QStringLiteral("Claude Routine API: HTTP ") + QString::number(status) + u' ' + message;
        if (requestID) {
            text += QStringLiteral(" (") + *requestID + u')';
        }
        return text;
    }
    case Kind::Decoding:
        return QStringLiteral("Claude Routine APIの応答を解釈できませんでした: ") + message;
    case Kind::InvalidURL:
        return QStringLiteral("Claude Routine APIのURLが正しくありません。");
    case Kind::InvalidResponse:
        return QStringLiteral("Claude Routine APIから正しい応答がありませんでした。");
    case Kind::ResponseTooLarge:
        return QStringLiteral("Claude Routine APIの応答が大きすぎます。");
    case Kind::OrganizationMissing:
        return QStringLiteral("Claude Codeの組織情報が見つかりません。");
    case Kind::LoadTooLarge:
        return QStringLiteral("Claude Routine APIの応答が多すぎるため、読み込みを中止しました"
                              "（1回の読み込みは1,000ページ・合計25 MiBまで）。");
    case Kind::Unsupported:
        // Leaving the switch here also gives the function a result for a value outside the enum.
        break;
    }
    // Operations this build declares for the routine API but never sends.
    return QStringLiteral("この操作はClaude Routine APIではまだ利用できません。");
}

} // namespace velmora
