#pragma once

#include "platform/LoginItem.h"

namespace velmora {

/**
 * The login item as an XDG autostart entry ($XDG_CONFIG_HOME/autostart/velmora.desktop) that starts the
 * given executable. Enabled means the file exists and does not say Hidden=true.
 */
class XdgAutostartLoginItem final : public LoginItem
{
public:
    explicit XdgAutostartLoginItem(QString executablePath, QString desktopFilePath = defaultDesktopFilePath());

    static QString defaultDesktopFilePath();
    /** The Exec value that starts `program` with no arguments, quoted and escaped for a desktop entry. */
    static QString execValue(const QString& program);

    QString desktopFilePath() const { return m_desktopFilePath; }

    Status status() const override;
    QString registerItem() override;
    QString unregisterItem() override;

private:
    QString m_executablePath;
    QString m_desktopFilePath;
};

} // namespace velmora
