/*
 * Gives a service record its identity and checks it. The id is a UUID made by newId, and the
 * launchd label follows from it unless an imported label takes its place. validate throws at the
 * first broken rule and changes nothing in the record.
 */
#include "core/launchd/ManagedService.h"

#include "core/launchd/LaunchdLabel.h"

#include <QUuid>

namespace velmora {

QString ManagedService::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString ManagedService::label() const
{
    if (importedLabel) {
        return *importedLabel;
    }
    return QStringLiteral("com.velmora.service.") + id;
}

bool ManagedService::isUuidText(const QString& text)
{
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') {
                return false;
            }
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

bool ManagedService::isValidLabel(const QString& label)
{
    // Non-ASCII text fails the rule anyway; its UTF-8 form keeps it failing in the shared check.
    return isValidLaunchdLabel(label.toUtf8().toStdString());
}

void ManagedService::validate() const
{
    const QChar nul(u'\0');
    if (!isUuidText(id)) {
        throw ServiceError(QStringLiteral("サービスIDが正しくありません。"));
    }
    if (name.trimmed().isEmpty()) {
        throw ServiceError(QStringLiteral("サービス名を入力してください。"));
    }
    if (command.trimmed().isEmpty() || command.contains(nul)) {
        throw ServiceError(QStringLiteral("フォアグラウンドコマンドを入力してください。"));
    }
    if (!workingDirectory.startsWith(u'/') || workingDirectory.contains(nul)) {
        throw ServiceError(QStringLiteral("作業フォルダは絶対パスで指定してください。"));
    }
    if (port && (*port < 1 || *port > 65535)) {
        throw ServiceError(QStringLiteral("ポートは1〜65535の範囲で指定してください。"));
    }
    // An imported agent needs both its file and its label; one without the other would make
    // isImported() and label() disagree about what the record is.
    if (importedPlistPath.has_value() != importedLabel.has_value()) {
        throw ServiceError(QStringLiteral("LaunchAgentの参照情報が不足しています。"));
    }
    // For a service of the application's own the label is the fixed prefix and an id already
    // checked above, 56 allowed characters, so only an imported label can fail here.
    if (!isValidLabel(label())) {
        throw ServiceError(QStringLiteral("launchdラベルが正しくありません。"));
    }
}

} // namespace velmora
