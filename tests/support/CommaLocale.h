#pragma once

#include <QTemporaryDir>

#include <string>

namespace velmora::test {

/**
 * Switches the C library to German (decimal comma) for the life of the object, building the locale with
 * localedef into a temporary LOCPATH when the system has none installed. Code that formats or reads
 * numbers must keep its point while this is in effect.
 */
class CommaLocale
{
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    /** True when the C library now writes and reads one and a half as "1,5". */
    static bool active();

private:
    std::string m_saved;
    QTemporaryDir m_dir;
    bool m_setLocPath = false;
    QByteArray m_oldLocPath;
    bool m_hadLocPath = false;
};

} // namespace velmora::test
