#pragma once

#include <QByteArray>

namespace velmora {

/** What one finished job process left behind, before it is turned into a run record. */
struct JobProcessResult
{
    int exitCode = 0;
    bool timedOut = false;
    QByteArray stdoutBytes;
    QByteArray stderrBytes;
    bool stdoutCut = false;
    bool stderrCut = false;

    bool outputWasTruncated() const { return stdoutCut || stderrCut; }
};

} // namespace velmora
