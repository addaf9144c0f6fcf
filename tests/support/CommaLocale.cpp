/*
 * Tries the installed locale first, then one compiled into a temporary folder. Failures are silent
 * and leave the locale as it was, so callers must ask active(). Locale and environment belong to
 * the whole process, so other threads are affected too.
 */
#include "support/CommaLocale.h"

#include <QProcess>
#include <QStandardPaths>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace velmora::test {

namespace {

const char* const german = "de_DE.UTF-8";

} // namespace

CommaLocale::CommaLocale()
{
    // Copied, as later setlocale calls may overwrite the returned text.
    m_saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, german)) {
        return;
    }
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty() || !m_dir.isValid()) {
        return;
    }
    QProcess build;
    build.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                            QStringLiteral("UTF-8"), m_dir.filePath(QString::fromLatin1(german))});
    if (!build.waitForFinished(60000) || build.exitCode() != 0) {
        return;
    }
    // Noted separately because qgetenv() returns an empty value both for an unset and for an empty
    // variable.
    m_hadLocPath = qEnvironmentVariableIsSet("LOCPATH");
    m_oldLocPath = qgetenv("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(m_dir.path()));
    m_setLocPath = true;
    std::setlocale(LC_ALL, german);
}

CommaLocale::~CommaLocale()
{
    std::setlocale(LC_ALL, m_saved.c_str());
    if (m_setLocPath) {
        if (m_hadLocPath) {
            qputenv("LOCPATH", m_oldLocPath);
        } else {
            qunsetenv("LOCPATH");
        }
    }
}

bool CommaLocale::active()
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::string(text) == "1,5" && std::strtod("1,5", nullptr) == 1.5;
}

} // namespace velmora::test
