#include "core/routines/ClaudeCredentialError.h"

#include "core/text/PlatformWording.h"

namespace velmora {

QString ClaudeCredentialError::description() const
{
    switch (kind) {
    case Kind::KeychainAccessDenied:
        return PlatformWording::apply(QStringLiteral("Claude Codeのログイン情報をKeychainから読めませんでした。"));
    case Kind::KeychainItemMissing:
        return QStringLiteral("Claude Codeのログイン情報が見つかりません。Claude Codeをインストールしてログインしてください。");
    case Kind::MalformedCredentials:
        return QStringLiteral("Claude Codeのログイン情報を読み取れませんでした。再ログインしてください。");
    case Kind::Expired:
        break;
    }
    return QStringLiteral("Claude Codeのログイン期限が切れています。Claude Codeで再ログインしてください。");
}

} // namespace velmora
