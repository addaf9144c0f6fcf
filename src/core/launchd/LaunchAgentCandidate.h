#pragma once

#include <QString>

namespace velmora {

/** One user LaunchAgent that can be imported; identified by its property list's path. */
struct LaunchAgentCandidate
{
    QString path;
    QString label;
    QString command;

    const QString& id() const { return path; }

    bool operator==(const LaunchAgentCandidate&) const = default;
};

} // namespace velmora
