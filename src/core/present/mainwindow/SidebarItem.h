#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** The main window's sidebar destinations, in sidebar order. The raw value is also the id. */
enum class SidebarItem { Overview, AllJobs, Running, Failing, Paused, Automations, Services };

/** Every destination in sidebar order. */
const QList<SidebarItem>& allSidebarItems();

/** "overview", "allJobs", "running", "failing", "paused", "automations", "services". */
QString toString(SidebarItem item);
/** Exact, case-sensitive raw values only: "AllJobs" names no destination. */
std::optional<SidebarItem> sidebarItemFromString(const QString& text);
/** The sidebar's Japanese label ("概要", "すべてのジョブ", ...). */
QString sidebarItemLabel(SidebarItem item);
/** The symbol name drawn beside the label. */
QString sidebarItemSystemImage(SidebarItem item);

} // namespace velmora
