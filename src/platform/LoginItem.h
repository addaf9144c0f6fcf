#pragma once

#include <QString>

namespace velmora {

/** The application's own entry among the programs started at login. */
class LoginItem
{
public:
    enum class Status { NotRegistered, Enabled, RequiresApproval, NotFound };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    /** Starts the application at login; gives an empty text on success, else a description. */
    virtual QString registerItem() = 0;
    /** Stops starting it at login; gives an empty text on success, else a description. */
    virtual QString unregisterItem() = 0;
};

} // namespace velmora
