#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace velmora::test {

/**
 * A temporary home folder for one test: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
 * VELMORA_DB_DIR point inside it until the object is destroyed, when the old values come back.
 */
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    /** Sets an environment variable for the life of this object. */
    void setEnv(const char* name, const QByteArray& value);
    void unsetEnv(const char* name);

private:
    void remember(const char* name);

    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QPair<bool, QByteArray>>> m_saved;
};

/** Writes a file, creating its folders; fails the test on error. */
void writeFile(const QString& path, const QByteArray& contents);
QByteArray readFile(const QString& path);

/** The permission bits of the path itself (a link is not followed); fails the test if it is missing. */
mode_t fileMode(const QString& path);

} // namespace velmora::test
