#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora {

/**
 * The user's settings as one typed JSON object on disk. Every call reads the file fresh and every change is
 * written at once, atomically with mode 0600, so several holders (the main-thread store, a worker thread)
 * never overwrite each other's keys. One process-wide lock serialises all instances.
 *
 * A value of the wrong JSON type reads as absent; an integer key accepts only whole numbers.
 */
class SettingsFile
{
public:
    /** `path` defaults to $XDG_CONFIG_HOME/Velmora/settings.json. */
    explicit SettingsFile(QString path = defaultPath());

    static QString defaultPath();
    QString path() const { return m_path; }

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QJsonValue> value(const QString& key) const;

    // Each gives an empty text on success, else a description; the file is then unchanged.
    QString setBool(const QString& key, bool value);
    QString setInt(const QString& key, qint64 value);
    QString setString(const QString& key, const QString& value);
    QString setValue(const QString& key, const QJsonValue& value);
    QString remove(const QString& key);

    /** The whole integer a JSON value holds: an integer, or a double without fraction in range. */
    static std::optional<qint64> wholeNumber(const QJsonValue& value);

private:
    QJsonObject readLocked(bool* unreadable) const;
    QString writeLocked(const QString& key, const std::optional<QJsonValue>& value);

    QString m_path;
};

} // namespace velmora
