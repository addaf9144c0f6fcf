#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

/**
 * Whether the freedesktop default-application lists name an installed application for a URL scheme
 * ("x-scheme-handler/<scheme>" in a mimeapps.list whose desktop file exists and is not hidden). The
 * answer is kept until one of the lists or application folders changes, so asking at every paint
 * reads no file.
 */
class XdgSchemeHandlers
{
public:
    /** The lists in lookup order and the folders that hold desktop files. */
    struct Dirs
    {
        QStringList mimeappsFiles;
        QStringList applicationDirs;

        /** From XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME and XDG_DATA_DIRS, with their defaults. */
        static Dirs fromEnvironment();
    };

    explicit XdgSchemeHandlers(Dirs dirs);

    bool hasHandler(const QString& scheme);

private:
    QList<QDateTime> signature() const;
    bool lookUp(const QString& scheme) const;
    bool desktopFileUsable(const QString& id) const;

    Dirs m_dirs;
    QList<QDateTime> m_signature;
    QHash<QString, bool> m_answers;
};

} // namespace velmora
