#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

/**
 * The countdown shown beside the tray's clock symbol: "" without a next run, " soon" once it is due, then
 * " <1m", " 12m", " 3h", " 3h5m" or " 2d". Every non-empty text begins with one blank that separates it
 * from the symbol. Amounts are truncated, never rounded, so the title never promises a run too early.
 */
QString statusTitle(const std::optional<QDateTime>& next, const QDateTime& now);

} // namespace velmora
