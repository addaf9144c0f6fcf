/*
 * Fetches a small JSON manifest from the release server, compares its version with the current one
 * and publishes the result as a status with display texts. A check resets the state, sends one
 * request and ends in finish(), which sorts out transport failures and passes HTTP answers to
 * readAnswer(). That answer goes through publish(), or on to fail() when it is a failure; both
 * clear the checking flag that blocks a second request meanwhile, then emit the change.
 */
#include "services/shell/UpdateChecker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <charconv>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(updateLog, "com.velmora.UpdateChecker")

const QString networkFailure = QStringLiteral("インターネット接続を確認して、もう一度お試しください。");
const QString noHttpAnswer = QStringLiteral("リリースサーバーから正しい応答がありませんでした。");
const QString tooLarge = QStringLiteral("リリース情報が大きすぎます。時間を置いてもう一度お試しください。");
const QString undecodable = QStringLiteral("リリース情報を取得できません。時間を置いてもう一度お試しください。");
const QString malformedVersion = QStringLiteral("リリースサーバーから正しいバージョン情報を取得できませんでした。");

QString httpFailure(int code)
{
    return QStringLiteral("リリースサーバーからHTTP ") + QString::number(code)
           + QStringLiteral("が返されました。時間を置いてもう一度お試しください。");
}

// Trims v and V from both ends only: "vV1.2.0v" becomes "1.2.0", while text made up of nothing
// else becomes empty and later fails the shape test.
QString stripVs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isV = [](QChar c) { return c == u'v' || c == u'V'; };
    while (begin < end && isV(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isV(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

/** Numbers of a version core; pieces that are not a signed 64-bit decimal are skipped, not zero. */
QList<qint64> corePieces(const QString& core)
{
    QList<qint64> numbers;
    for (const QString& piece : core.split(u'.', Qt::SkipEmptyParts)) {
        QByteArray ascii = piece.toUtf8();
        // from_chars takes a minus sign but no plus, so one leading plus is removed: "+5" reads as
        // 5. In "+-5" it stays, and the piece is rejected instead of being read as -5.
        if (ascii.startsWith('+') && ascii.size() > 1 && ascii.at(1) != '-') {
            ascii.remove(0, 1);
        }
        qint64 value = 0;
        const char* end = ascii.constData() + ascii.size();
        const auto [ptr, error] = std::from_chars(ascii.constData(), end, value);
        // The whole piece must have been consumed, so "3a" is skipped rather than read as 3; a
        // number that overflows is skipped through the error code.
        if (error == std::errc() && ptr == end && !ascii.isEmpty()) {
            numbers.append(value);
        }
    }
    return numbers;
}

// Cuts at the first dash only: "1.2.0-beta-2" gives "1.2.0" and "beta-2". Without a dash the
// second part is nullopt, which isNewer() takes as a finished release.
std::pair<QString, std::optional<QString>> splitPrerelease(const QString& version)
{
    const qsizetype dash = version.indexOf(u'-');
    if (dash < 0) {
        return {version, std::nullopt};
    }
    return {version.left(dash), version.mid(dash + 1)};
}

} // namespace

UpdateChecker::UpdateChecker(QUrl serverUrl, QString currentVersion, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_serverUrl(std::move(serverUrl))
    , m_currentVersion(currentVersion.isEmpty() ? QStringLiteral("0.0.0") : std::move(currentVersion))
    , m_clock(clock)
{
}

UpdateChecker::~UpdateChecker() = default;

// The leading slash makes the path absolute: it replaces whatever path the server URL has and
// keeps its scheme, host and port.
QUrl UpdateChecker::manifestUrl() const
{
    return m_serverUrl.resolved(QUrl(QStringLiteral("/version.json")));
}

QUrl UpdateChecker::downloadUrl() const
{
    return m_serverUrl.resolved(QUrl(QStringLiteral("/releases/latest")));
}

QString UpdateChecker::statusTitle() const
{
    switch (m_status.kind) {
    case StatusKind::Unchecked:
        return QStringLiteral("更新は未確認です");
    case StatusKind::Checking:
        return QStringLiteral("更新を確認中…");
    case StatusKind::Current:
        return QStringLiteral("最新バージョンです");
    case StatusKind::Available:
        return QStringLiteral("v") + m_latestVersion.value_or(QString()) + QStringLiteral("を利用できます");
    case StatusKind::NoPublishedRelease:
        return QStringLiteral("配布中の更新はありません");
    case StatusKind::Failed:
        return QStringLiteral("更新を確認できませんでした");
    }
    return {};
}

QString UpdateChecker::statusDetail() const
{
    switch (m_status.kind) {
    case StatusKind::Unchecked:
        return QStringLiteral("新しいバージョンがあるか確認します。");
    case StatusKind::Checking:
        return QStringLiteral("リリースサーバーに接続しています。");
    case StatusKind::Current:
        return QStringLiteral("Velmora v") + m_currentVersion + QStringLiteral("が最新です。");
    case StatusKind::Available:
        return QStringLiteral("新しいバージョンをダウンロードできます。");
    case StatusKind::NoPublishedRelease:
        return QStringLiteral("現在ダウンロードできる新しいリリースはありません。");
    case StatusKind::Failed:
        return QStringLiteral("確認に失敗しました：") + m_status.failure;
    }
    return {};
}

void UpdateChecker::check()
{
    if (m_checking) {
        return;
    }
    m_checking = true;
    m_status = {StatusKind::Checking, {}};
    m_updateAvailable = false;
    m_latestVersion.reset();
    emit changed();

    QNetworkRequest request(manifestUrl());
    request.setRawHeader("Accept", "application/json");
    // Aborts when no data moves for ten seconds, so a silent server cannot keep the checking flag
    // set and block later checks.
    request.setTransferTimeout(10000);
    // Made for the check and let go after it, with its connections, caches and TLS state: a check is rare.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
    }
    QNetworkReply* reply = m_network->get(request);
    // Stop reading as soon as the body outgrows the limit; no valid answer is that large.
    auto oversize = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, this, [reply, oversize] {
        // Nothing is read before the reply finishes, so bytesAvailable() is the body so far. The
        // flag is set before abort() because abort() itself can emit finished, and that handler
        // reads the flag.
        if (!*oversize && reply->bytesAvailable() > maxResponseBytes) {
            *oversize = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, oversize] {
        reply->deleteLater();
        finish(reply, *oversize);
        // A slot run by finish() may already have started another check, whose reply needs this
        // manager; it is then kept.
        if (!m_checking && m_network) {
            m_network->deleteLater();
            m_network = nullptr;
        }
    });
}

void UpdateChecker::finish(QNetworkReply* reply, bool oversize)
{
    // Qt flags HTTP errors (404, 503) as reply errors too; the status code decides first.
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = oversize ? QByteArray() : reply->readAll();
    if (!statusAttribute.isValid()) {
        if (reply->error() != QNetworkReply::NoError) {
            qCCritical(updateLog, "Update check network error: %s", qUtf8Printable(reply->errorString()));
            fail(networkFailure);
        } else {
            fail(noHttpAnswer);
        }
        return;
    }
    const int code = statusAttribute.toInt();
    qint64 size = body.size();
    if (code == 200 && oversize) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // The aborted body is not read, so the logged size comes from Content-Length. A missing or
        // smaller length is raised to one byte over the limit.
        size = std::max<qint64>(length.isValid() ? length.toLongLong() : 0, maxResponseBytes + 1);
    }
    publish(readAnswer(code, body, size, oversize || size > maxResponseBytes, m_currentVersion));
}

UpdateChecker::Answer UpdateChecker::readAnswer(int code, const QByteArray& body, qint64 size, bool oversize,
                                                const QString& currentVersion)
{
    // A 503 carrying this error code means that no release is available, which is an answer and
    // not a failure. Any other 503 falls through to the HTTP failure below.
    if (code == 503 && !oversize && body.size() <= maxResponseBytes) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        const QJsonValue error = document.object().value(QStringLiteral("error"));
        if (document.isObject() && error.isString() && error.toString() == QStringLiteral("release_not_available")) {
            return {{StatusKind::NoPublishedRelease, {}}, std::nullopt};
        }
    }
    if (code != 200) {
        qCInfo(updateLog, "Update check returned status %d", code);
        return {{StatusKind::Failed, httpFailure(code)}, std::nullopt};
    }
    if (oversize) {
        qCCritical(updateLog, "Update check rejected oversize response (%lld bytes)", static_cast<long long>(size));
        return {{StatusKind::Failed, tooLarge}, std::nullopt};
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // object() gives an empty object when the document is not one, so the version is then
    // undefined; parse errors, arrays and a missing key all end in the branch below.
    const QJsonValue version = document.object().value(QStringLiteral("version"));
    if (!document.isObject() || !version.isString()) {
        const QString reason = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                               : !document.isObject() ? QStringLiteral("the manifest is not a JSON object")
                                                      : QStringLiteral("\"version\" is missing or not a string");
        qCCritical(updateLog, "Update check decode error: %s", qUtf8Printable(reason));
        return {{StatusKind::Failed, undecodable}, std::nullopt};
    }
    const QString cleaned = stripVs(version.toString());
    if (cleaned.size() > maxVersionLength || !isValidSemverShape(cleaned)) {
        qCCritical(updateLog, "Update check rejected malformed version tag");
        return {{StatusKind::Failed, malformedVersion}, std::nullopt};
    }
    return {{isNewer(cleaned, currentVersion) ? StatusKind::Available : StatusKind::Current, {}}, cleaned};
}

void UpdateChecker::publish(const Answer& answer)
{
    if (answer.status.kind == StatusKind::Failed) {
        fail(answer.status.failure);
        return;
    }
    // The fields are set before the signal, so slots see one consistent result and may start a new
    // check. A failure returns earlier and leaves the last-checked time alone.
    m_latestVersion = answer.latestVersion;
    m_updateAvailable = answer.status.kind == StatusKind::Available;
    m_lastCheckedAt = m_clock.now();
    m_status = answer.status;
    m_checking = false;
    emit changed();
}

void UpdateChecker::fail(const QString& text)
{
    m_status = {StatusKind::Failed, text};
    m_checking = false;
    emit changed();
}

bool UpdateChecker::isValidSemverShape(const QString& version)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d+(\\.\\d+){0,2}(-[0-9A-Za-z.\\-]+)?$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(version).hasMatch();
}

bool UpdateChecker::isNewer(const QString& remote, const QString& local)
{
    const auto [remoteCore, remotePre] = splitPrerelease(remote);
    const auto [localCore, localPre] = splitPrerelease(local);
    const QList<qint64> r = corePieces(remoteCore);
    const QList<qint64> l = corePieces(localCore);
    // Compares as numbers and pads the shorter list with zeros: "1.10" beats "1.9.3" because 10 is
    // above 9, while "1.2" and "1.2.0" tie and go on to the suffix.
    for (qsizetype i = 0; i < std::max(r.size(), l.size()); ++i) {
        const qint64 a = i < r.size() ? r.at(i) : 0;
        const qint64 b = i < l.size() ? l.at(i) : 0;
        if (a != b) {
            return a > b;
        }
    }
    // At equal numbers a finished release beats a prerelease: "1.2.0" is newer than "1.2.0-rc.1",
    // but not the other way round.
    if (!remotePre && localPre) {
        return true;
    }
    if (remotePre && localPre) {
        return *localPre < *remotePre;
    }
    return false;
}

} // namespace velmora
