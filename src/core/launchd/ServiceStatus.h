#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** The live launchd and port state of one service; a plain value compared over all fields. */
struct ServiceStatus
{
    /** Stored and passed as the case name. */
    enum class State { Running, Stopped, Waiting, Failed, External, Unknown };

    State state = State::Unknown;
    std::optional<qint32> pid;
    /** Processes listening on the service's port, ascending, each once; order counts for equality. */
    QList<qint32> listenerPIDs;
    bool loaded = false;
    std::optional<qint64> lastExitCode;
    std::optional<bool> autoStart;
    std::optional<QString> detail;

    /** "直近の結果：…": unconfirmed, success, or failure with the exit code. */
    QString lastResultTitle() const;

    bool operator==(const ServiceStatus&) const = default;
};

/** All states in declaration order. */
const QList<ServiceStatus::State>& allServiceStates();

/** The text shown for a state. */
QString title(ServiceStatus::State state);
QString toString(ServiceStatus::State state);
/** Exact case names only; nothing for any other text. */
std::optional<ServiceStatus::State> serviceStateFromString(const QString& text);

} // namespace velmora
