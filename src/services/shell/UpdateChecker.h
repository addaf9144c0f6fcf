#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora {

/**
 * Asks the release server once per call whether a newer version than the running one is published,
 * validates the answer strictly and publishes the outcome with its Japanese texts. It never downloads
 * anything; the settings view offers `downloadUrl()` in the browser.
 */
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    enum class StatusKind { Failed, Unchecked, Checking, Current, Available, NoPublishedRelease };

    struct Status
    {
        StatusKind kind = StatusKind::Unchecked;
        QString failure; // the user-facing reason when kind is Failed
        bool operator==(const Status&) const = default;
    };

    static constexpr qint64 maxResponseBytes = 65536;
    static constexpr int maxVersionLength = 64;

    /** `serverUrl` is the release server's base URL (https in production). */
    UpdateChecker(QUrl serverUrl, QString currentVersion, const Clock& clock, QObject* parent = nullptr);
    ~UpdateChecker() override;

    QUrl manifestUrl() const;
    QUrl downloadUrl() const;

    std::optional<QString> latestVersion() const { return m_latestVersion; }
    bool updateAvailable() const { return m_updateAvailable; }
    bool checking() const { return m_checking; }
    Status status() const { return m_status; }
    std::optional<QDateTime> lastCheckedAt() const { return m_lastCheckedAt; }
    QString currentVersion() const { return m_currentVersion; }

    QString statusTitle() const;
    QString statusDetail() const;

    /** Starts one check unless one is running; the outcome arrives later through `changed()`. */
    void check();

    /** What one answer of the release server means: the status, and the version it named when that was valid. */
    struct Answer
    {
        Status status;
        std::optional<QString> latestVersion;
    };

    /**
     * Reads one HTTP answer against the running `currentVersion`: its status `code` and its body, or with
     * `oversize` none because reading stopped at the limit, `size` then being the length seen or announced.
     * Logs what a check logs; changes nothing.
     */
    static Answer readAnswer(int code, const QByteArray& body, qint64 size, bool oversize,
                             const QString& currentVersion);

    static bool isNewer(const QString& remote, const QString& local);
    static bool isValidSemverShape(const QString& version);

signals:
    /** Any published field changed. */
    void changed();

private:
    void finish(QNetworkReply* reply, bool oversize);
    void publish(const Answer& answer);
    void fail(const QString& text);

    QUrl m_serverUrl;
    QString m_currentVersion;
    const Clock& m_clock;
    QNetworkAccessManager* m_network = nullptr;

    std::optional<QString> m_latestVersion;
    bool m_updateAvailable = false;
    bool m_checking = false;
    Status m_status;
    std::optional<QDateTime> m_lastCheckedAt;
};

} // namespace velmora
