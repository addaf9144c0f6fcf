#pragma once

#include <QString>
#include <QUrl>

namespace velmora {

/**
 * Hands URLs, files and folders to the desktop. Each call returns at once with whether the desktop
 * accepted the request; what the desktop then shows is its own business.
 */
class Workspace
{
public:
    virtual ~Workspace() = default;

    virtual bool openUrl(const QUrl& url) = 0;
    /** Opens the file `path` with its default application. */
    virtual bool openFile(const QString& path) = 0;
    /** Opens `path` in the file manager, but only when it is a folder. */
    virtual bool openFolder(const QString& path) = 0;
    /** Shows `path` selected in the file manager; where that cannot be asked for, opens its folder. */
    virtual bool revealFile(const QString& path) = 0;
    /** Whether the desktop names an installed application for "<scheme>:" addresses; cheap to ask often. */
    virtual bool hasSchemeHandler(const QString& scheme) = 0;
};

} // namespace velmora
