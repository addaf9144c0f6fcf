#pragma once

#include <QLoggingCategory>

namespace velmora {

/** The job store's log channel; the runner writes to it too. */
Q_DECLARE_LOGGING_CATEGORY(jobStoreLog)

} // namespace velmora
