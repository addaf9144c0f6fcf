#pragma once

#include "core/present/theme/ThemeTint.h"

#include <QDateTime>
#include <QString>

namespace velmora {

/** One upcoming run in a next-up strip; the main window and the dashboard each build their own. */
struct NextUpEntry
{
    /** The item's row id. */
    QString id;
    QString name;
    QDateTime date;
    ThemeTint color;

    bool operator==(const NextUpEntry&) const = default;
};

} // namespace velmora
