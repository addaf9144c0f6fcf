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
    QStringList openedFiles;
    /** The schemes `hasSchemeHandler` answers yes for. */
    QStringList schemeHandlers;

    bool openUrl(const QUrl& url) override
    {
        openedUrls.append(url);
        return true;
    }
    bool openFile(const QString& path) override
    {
        openedFiles.append(path);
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
    bool hasSchemeHandler(const QString& scheme) override { return schemeHandlers.contains(scheme); }
};

} // namespace velmora::test
