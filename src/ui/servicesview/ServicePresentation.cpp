/*
 * Turns a service's optional status into the texts, colours and yes/no rules that the views
 * display. The functions keep no state, and a missing status gets its own answer instead of being
 * treated as stopped.
 */
#include "ui/servicesview/ServicePresentation.h"

namespace velmora {

bool ServicePresentation::canStartService(const std::optional<ServiceStatus>& status)
{
    // A missing PID is required as well as a suitable state, so a Failed or Waiting service can be
    // started only while no process is known for it.
    return status && !status->pid && status->state != ServiceStatus::State::External
           && status->state != ServiceStatus::State::Unknown;
}

ThemeColor ServicePresentation::serviceColor(const std::optional<ServiceStatus::State>& state)
{
    if (!state) {
        return ThemeColor::TextTertiary;
    }
    // There is no default label, so a compiler can warn when a new state is not handled. Stopped
    // shares the neutral colour with a missing state.
    switch (*state) {
    case ServiceStatus::State::Running:
        return ThemeColor::Success;
    case ServiceStatus::State::Waiting:
    case ServiceStatus::State::External:
        return ThemeColor::Warn;
    case ServiceStatus::State::Failed:
    case ServiceStatus::State::Unknown:
        return ThemeColor::Danger;
    case ServiceStatus::State::Stopped:
        break;
    }
    return ThemeColor::TextTertiary;
}

QString ServicePresentation::serviceRemovalMessage(bool imported)
{
    return imported ? QStringLiteral("一覧から除外し、今後の自動取り込みを止めます。元のplistと実行状態は変わりません。「追加」から再登録できます。")
                    : QStringLiteral("先にサービスを停止してください。生成した起動設定は削除しますが、ログは残します。");
}

QString ServicePresentation::stateTitle(const std::optional<ServiceStatus>& status)
{
    return status ? title(status->state) : QStringLiteral("確認中…");
}

QString ServicePresentation::lastResultText(const std::optional<ServiceStatus>& status)
{
    return status ? status->lastResultTitle() : QStringLiteral("直近の結果：未確認");
}

ThemeColor ServicePresentation::lastResultColor(const std::optional<ServiceStatus>& status)
{
    if (!status || !status->lastExitCode) {
        return ThemeColor::TextTertiary;
    }
    return *status->lastExitCode == 0 ? ThemeColor::Success : ThemeColor::Danger;
}

bool ServicePresentation::autoStartShown(const ManagedService& service, const std::optional<ServiceStatus>& status)
{
    // Tests that the status holds a value, not that it is true: a known "off" wins over a record
    // that says "on".
    return status && status->autoStart ? *status->autoStart : service.autoStart;
}

} // namespace velmora
