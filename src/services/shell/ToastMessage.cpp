/*
 * Builds Japanese toast texts by joining fixed wording with the given name or description; names
 * are put in corner brackets, and neither is checked or shortened.
 */
#include "services/shell/ToastMessage.h"

namespace velmora {

QString ToastMessage::jobDeletedText(const QString& name)
{
    return u'「' + name + QStringLiteral("」を削除しました · 履歴も削除済み");
}

QString ToastMessage::deleteFailedText(const QString& description)
{
    return QStringLiteral("削除できませんでした：") + description;
}

QString ToastMessage::jobCreatedText(const QString& name)
{
    return u'「' + name + QStringLiteral("」を作成しました");
}

QString ToastMessage::jobSavedText(const QString& name)
{
    return u'「' + name + QStringLiteral("」を保存しました");
}

} // namespace velmora
