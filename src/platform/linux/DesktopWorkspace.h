#pragma once

#include "platform/Workspace.h"
#include "platform/linux/XdgSchemeHandlers.h"

#include <QStringList>

namespace velmora {

/** The workspace of a freedesktop session: the default URL handlers, the FileManager1 D-Bus service. */
class DesktopWorkspace final : public Workspace
{
public:
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool openFolder(const QString& path) override;
    bool revealFile(const QString& path) override;
    bool hasSchemeHandler(const QString& scheme) override;

private:
    XdgSchemeHandlers m_schemeHandlers{XdgSchemeHandlers::Dirs::fromEnvironment()};
};

} // namespace velmora
