/*
 * Checks that interface texts written for macOS come out in wording that suits Linux, with each
 * expected sentence given in full.
 */
#include "core/text/PlatformWording.h"

#include <gtest/gtest.h>

using velmora::PlatformWording;

TEST(PlatformWording, NamesLinuxComponentsAndKeys)
{
    // The words around a name decide its replacement: macOS becomes システム before の通知, but together
    // with のユーザー権限 it turns into the logged-in user. A space after ⌘ disappears when the key
    // becomes Ctrl+.
    const struct
    {
        const char* written;
        const char* shown;
    } cases[] = {
        {"Finderに表示", "ファイルマネージャで表示"},
        {"codex-dev.dbをFinderに表示", "codex-dev.dbをファイルマネージャで表示"},
        {"macOSの通知は許可されています。", "システムの通知は許可されています。"},
        {"macOSで通知が拒否されています。", "システムで通知が拒否されています。"},
        {"VelmoraはこのコマンドをmacOSのユーザー権限で自動実行します。",
         "Velmoraはこのコマンドをログイン中のユーザーの権限で自動実行します。"},
        {"このMacに", "このコンピュータに"},
        {"AIにMac全体へのアクセスを許可しますか？", "AIにコンピュータ全体へのアクセスを許可しますか？"},
        {"Macへのログイン時にVelmoraを自動で開きます。", "ログイン時にVelmoraを自動で開きます。"},
        {"Claude Codeのログイン情報をKeychainから読めませんでした。", "Claude Codeのログイン情報を読めませんでした。"},
        {"テキストを選択して⌘Cを押すと、選択部分をコピーできます。",
         "テキストを選択してCtrl+Cを押すと、選択部分をコピーできます。"},
        {"再読み込み（⌘R）", "再読み込み（Ctrl+R）"},
        {"⌘ ⏎", "Ctrl+⏎"},
        {"⌘⇧N", "Ctrl+Shift+N"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(PlatformWording::apply(QString::fromUtf8(c.written)), QString::fromUtf8(c.shown));
    }
}
