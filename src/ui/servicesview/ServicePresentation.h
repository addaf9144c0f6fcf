#pragma once

#include "core/launchd/ManagedService.h"
#include "core/launchd/ServiceStatus.h"
#include "core/present/theme/ThemePalette.h"

#include <QString>

#include <optional>

namespace velmora {

/** The rules and texts the services list, its rows, the form and the inspector share. */
class ServicePresentation
{
public:
    ServicePresentation() = delete;

    /** A status is known, has no process, and its state is neither `external` nor `unknown`. */
    static bool canStartService(const std::optional<ServiceStatus>& status);
    static ThemeColor serviceColor(const std::optional<ServiceStatus::State>& state);
    static QString serviceRemovalMessage(bool imported);

    /** The state's title, or "確認中…" before the first status. */
    static QString stateTitle(const std::optional<ServiceStatus>& status);
    static bool isLoaded(const std::optional<ServiceStatus>& status) { return status && status->loaded; }
    /** "直近の結果：…", or unconfirmed without a status. */
    static QString lastResultText(const std::optional<ServiceStatus>& status);
    /** Success for exit code 0, danger for any other code, tertiary without one. */
    static ThemeColor lastResultColor(const std::optional<ServiceStatus>& status);
    /** The status's start-at-login value when it knows one, else the record's. */
    static bool autoStartShown(const ManagedService& service, const std::optional<ServiceStatus>& status);
};

} // namespace velmora
