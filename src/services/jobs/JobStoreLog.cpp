/*
 * Defines the logging category object that its header only declares.
 */
#include "services/jobs/JobStoreLog.h"

namespace velmora {

Q_LOGGING_CATEGORY(jobStoreLog, "com.velmora.JobStore")

} // namespace velmora
