#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace velmora {

/**
 * The user's settings as one typed JSON object on disk. Every call reads the file fresh and every change is
 * written at once, atomically with mode 0600, so several holders (the main-thread store, a worker thread)
 * never overwrite each other's keys. One process-wide lock serialises all instances.
 *
 * A value of the wrong JSON type reads as absent; an integer key accepts only whole numbers.
 *
 * A file that exists but is no JSON object (or no regular file at all: a FIFO is never waited on) reads as
 * empty and is never rewritten by reading. The first write moves it aside under a name of its own
 * ("settings.json.corrupt-<UTC time>", never replacing an earlier copy). Until the user saves a setting
 * again the user's settings count as lost, so nothing acts on defaults that may contradict them (the
 * retention of old runs, for one).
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

    /** Who asked for a write: only a user's own change ends the lost state. */
    enum class Origin { Application, User };

    // Each gives an empty text on success, else a description; the file is then unchanged.
    QString setBool(const QString& key, bool value);
    QString setInt(const QString& key, qint64 value);
    QString setString(const QString& key, const QString& value);
    QString setValue(const QString& key, const QJsonValue& value, Origin origin = Origin::Application);
    QString remove(const QString& key);

    /**
     * The file exists but cannot be read, or an unreadable file was moved aside by a write that was not
     * the user's and the user has saved no setting since.
     */
    bool userSettingsLost() const;
    /** The key that names the set-aside copy while the user's settings count as lost. */
    static constexpr QLatin1String setAsideKey{"unreadableSettingsSetAsideAs"};

    /** The whole integer a JSON value holds: an integer, or a double without fraction in range. */
    static std::optional<qint64> wholeNumber(const QJsonValue& value);

    /** A larger file is not the application's settings and counts as unreadable. */
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

private:
    QJsonObject readLocked(bool* unreadable) const;
    QString writeLocked(const QString& key, const std::optional<QJsonValue>& value, Origin origin);
    QString moveAsideLocked(QString* aside);

    QString m_path;
};

} // namespace velmora
