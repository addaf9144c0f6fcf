#pragma once

#include "platform/Workspace.h"

#include <QStringList>

namespace velmora::test {

/** Records what would have been handed to the desktop; every request counts as accepted. */
class RecordingWorkspace final : public Workspace
{
public:
    QList<QUrl> openedUrls;
    QStringList openedFolders;
    QStringList revealedFiles;
    int notificationSettingsOpened = 0;

    bool openUrl(const QUrl& url) override
    {
        openedUrls.append(url);
        return true;
    }
    bool openFolder(const QString& path) override
    {
        openedFolders.append(path);
        return true;
    }
    bool revealFile(const QString& path) override
    {
        revealedFiles.append(path);
        return true;
    }
    bool openNotificationSettings() override
    {
        ++notificationSettingsOpened;
        return true;
    }
};

} // namespace velmora::test
