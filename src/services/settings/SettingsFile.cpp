#include "services/settings/SettingsFile.h"

#include "core/files/AtomicFile.h"
#include "core/files/RegularFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(settingsFileLog, "com.velmora.SettingsFile")

namespace velmora {

namespace {

std::mutex& settingsMutex()
{
    static std::mutex mutex;
    return mutex;
}

/**
 * rename(2) that keeps an existing target. Unlike QFile::rename it never falls back to copying, which would
 * open the file, and a FIFO set aside must not be opened.
 */
bool renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the flag: a hard link refuses an existing target as well.
    if (::link(source.constData(), target.constData()) != 0) {
        return false;
    }
    ::unlink(source.constData());
    return true;
}

} // namespace

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path))
{
}

QString SettingsFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Velmora/settings.json");
}

std::optional<qint64> SettingsFile::wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        return variant.toLongLong();
    }
    const double number = value.toDouble();
    // 2^63 itself is out of range; -2^63 is the smallest qint64.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || std::trunc(number) != number || number >= limit || number < -limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

QJsonObject SettingsFile::readLocked(bool* unreadable) const
{
    *unreadable = false;
    // Anything at the path that is not a readable regular file (a FIFO or device too, which must never be
    // waited on) counts as unreadable settings: read as empty and set aside by the next write.
    const RegularFileRead read = readRegularFile(m_path, maxFileBytes);
    if (read.status == RegularFileRead::Status::Missing) {
        return {};
    }
    if (!read.ok()) {
        qCWarning(settingsFileLog) << "Cannot read settings:" << read.description(m_path);
        *unreadable = true;
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(settingsFileLog) << "Settings file is not a JSON object, ignoring it:" << m_path;
        *unreadable = true;
        return {};
    }
    return document.object();
}

std::optional<QJsonValue> SettingsFile::value(const QString& key) const
{
    std::lock_guard lock(settingsMutex());
    bool unreadable = false;
    const QJsonObject object = readLocked(&unreadable);
    const auto it = object.constFind(key);
    if (it == object.constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

std::optional<bool> SettingsFile::boolValue(const QString& key) const
{
    const std::optional<QJsonValue> stored = value(key);
    if (!stored || !stored->isBool()) {
        return std::nullopt;
    }
    return stored->toBool();
}

std::optional<qint64> SettingsFile::intValue(const QString& key) const
{
    const std::optional<QJsonValue> stored = value(key);
    return stored ? wholeNumber(*stored) : std::nullopt;
}

std::optional<QString> SettingsFile::stringValue(const QString& key) const
{
    const std::optional<QJsonValue> stored = value(key);
    if (!stored || !stored->isString()) {
        return std::nullopt;
    }
    return stored->toString();
}

QString SettingsFile::moveAsideLocked(QString* aside)
{
    // Each unreadable file keeps its own copy: a later one must never replace an earlier one.
    const QString stem = m_path + QStringLiteral(".corrupt-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString candidate = attempt == 0 ? stem : stem + u'-' + QString::number(attempt);
        if (QFileInfo::exists(candidate)) {
            continue;
        }
        // The rename refuses an existing target, so a copy made meanwhile by another process is kept too.
        if (renameWithoutReplacing(m_path, candidate)) {
            *aside = candidate;
            return {};
        }
        if (!QFileInfo::exists(candidate)) {
            break;
        }
    }
    return QStringLiteral("Cannot move the unreadable settings file aside: ") + m_path;
}

QString SettingsFile::writeLocked(const QString& key, const std::optional<QJsonValue>& value, Origin origin)
{
    bool unreadable = false;
    QJsonObject object = readLocked(&unreadable);
    if (unreadable) {
        // Keep what cannot be read instead of silently replacing it.
        QString aside;
        if (const QString error = moveAsideLocked(&aside); !error.isEmpty()) {
            return error;
        }
        qCWarning(settingsFileLog) << "Moved the unreadable settings file to" << aside;
        object.insert(setAsideKey, QFileInfo(aside).fileName());
    }
    if (origin == Origin::User) {
        object.remove(setAsideKey);
    }
    if (value) {
        object.insert(key, *value);
    } else {
        object.remove(key);
    }
    const QString folderError = createPrivateFolders(QFileInfo(m_path).absolutePath());
    if (!folderError.isEmpty()) {
        return folderError;
    }
    return writeFileAtomically(m_path, QJsonDocument(object).toJson(QJsonDocument::Indented), 0600);
}

bool SettingsFile::userSettingsLost() const
{
    std::lock_guard lock(settingsMutex());
    bool unreadable = false;
    const QJsonObject object = readLocked(&unreadable);
    return unreadable || object.contains(setAsideKey);
}

QString SettingsFile::setValue(const QString& key, const QJsonValue& value, Origin origin)
{
    std::lock_guard lock(settingsMutex());
    return writeLocked(key, value, origin);
}

QString SettingsFile::setBool(const QString& key, bool value)
{
    return setValue(key, QJsonValue(value));
}

QString SettingsFile::setInt(const QString& key, qint64 value)
{
    return setValue(key, QJsonValue(value));
}

QString SettingsFile::setString(const QString& key, const QString& value)
{
    return setValue(key, QJsonValue(value));
}

QString SettingsFile::remove(const QString& key)
{
    std::lock_guard lock(settingsMutex());
    return writeLocked(key, std::nullopt, Origin::Application);
}

} // namespace velmora
