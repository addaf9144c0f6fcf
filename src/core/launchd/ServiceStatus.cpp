/*
 * Turns service states and the last exit code into text, and reads stored state names back. The
 * list from allServiceStates supplies the candidates for serviceStateFromString, so a new state
 * needs an entry there as well as a case in title and in toString.
 */
#include "core/launchd/ServiceStatus.h"

#include "core/text/EnumText.h"

namespace velmora {

QString ServiceStatus::lastResultTitle() const
{
    // An absent code is not the same as code 0, so it is tested before the value is read. Code 78,
    // for example, ends up in the failure text with its number.
    if (!lastExitCode) {
        return QStringLiteral("直近の結果：未確認");
    }
    if (*lastExitCode == 0) {
        return QStringLiteral("直近の結果：成功");
    }
    return QStringLiteral("直近の結果：失敗（終了コード ") + QString::number(*lastExitCode) + QStringLiteral("）");
}

const QList<ServiceStatus::State>& allServiceStates()
{
    using State = ServiceStatus::State;
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const QList<State> states{State::Running, State::Stopped,  State::Waiting,
                                     State::Failed,  State::External, State::Unknown};
    return states;
}

QString title(ServiceStatus::State state)
{
    switch (state) {
    case ServiceStatus::State::Running:
        return QStringLiteral("実行中");
    case ServiceStatus::State::Stopped:
        return QStringLiteral("停止中");
    case ServiceStatus::State::Waiting:
        return QStringLiteral("読み込み済み / 待機中");
    case ServiceStatus::State::Failed:
        return QStringLiteral("失敗");
    case ServiceStatus::State::External:
        return QStringLiteral("ほかのプロセスがポートを使用中");
    case ServiceStatus::State::Unknown:
        return QStringLiteral("利用不可");
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets the
    // compiler warn when a new state has no case.
    return {};
}

QString toString(ServiceStatus::State state)
{
    switch (state) {
    case ServiceStatus::State::Running:
        return QStringLiteral("running");
    case ServiceStatus::State::Stopped:
        return QStringLiteral("stopped");
    case ServiceStatus::State::Waiting:
        return QStringLiteral("waiting");
    case ServiceStatus::State::Failed:
        return QStringLiteral("failed");
    case ServiceStatus::State::External:
        return QStringLiteral("external");
    case ServiceStatus::State::Unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

std::optional<ServiceStatus::State> serviceStateFromString(const QString& text)
{
    return enumFromString(allServiceStates(), text);
}

} // namespace velmora
