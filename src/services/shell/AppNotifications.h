#pragma once

#include <QObject>
#include <QString>

namespace velmora {

/** Names of the in-process notifications that menu commands send to the main window. */
namespace notification {
inline constexpr auto addJob = "velmoraAddJob";
inline constexpr auto addService = "velmoraAddService";
inline constexpr auto openServices = "velmoraOpenServices";
inline constexpr auto reloadServices = "velmoraReloadServices";
inline constexpr auto openSettings = "velmoraOpenSettings";
} // namespace notification

/**
 * The process's notification centre: posts a notification by name, with no object, to every observer
 * on the main thread. One instance is owned by the composition root and handed to whoever posts or observes.
 */
class AppNotifications : public QObject
{
    Q_OBJECT

public:
    explicit AppNotifications(QObject* parent = nullptr);

    void post(const QString& name);

signals:
    void posted(const QString& name);
};

} // namespace velmora
