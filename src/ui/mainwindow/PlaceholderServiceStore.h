#pragma once

#include <QObject>

namespace velmora {

/**
 * Stands in for the service store until the launchd services layer is in place: the root owns it and
 * asks it to refresh as it will ask the real one. It holds no services, so refreshing publishes nothing.
 */
class PlaceholderServiceStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /** Returns at once, as the real refresh does. */
    void refresh() { ++m_refreshCount; }
    int refreshCount() const { return m_refreshCount; }

private:
    int m_refreshCount = 0;
};

} // namespace velmora
