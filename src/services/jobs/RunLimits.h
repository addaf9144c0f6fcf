#pragma once

#include <QtGlobal>

#include <chrono>

namespace velmora {

/**
 * The bounds every job run is held to. The composition root uses the defaults; tests hand in shorter
 * ones through the runner's constructor.
 */
struct RunLimits
{
    std::chrono::milliseconds timeLimit = std::chrono::seconds(3600);
    std::chrono::milliseconds killGrace = std::chrono::seconds(5);
    qsizetype maxBytesPerStream = 1048576;
    std::chrono::milliseconds admissionRetry = std::chrono::milliseconds(250);
    qsizetype maxStoredGraphemes = 10240;
    int maxConcurrentRuns = 2;
    /** A record the database refused for now is saved again after this wait, doubled up to the longest. */
    std::chrono::milliseconds saveRetryFirst = std::chrono::seconds(1);
    std::chrono::milliseconds saveRetryLongest = std::chrono::seconds(60);
};

} // namespace velmora
