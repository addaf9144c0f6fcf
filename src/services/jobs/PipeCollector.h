#pragma once

#include <QByteArray>

namespace velmora {

/**
 * The bounded output buffers of one run. Each stream keeps its first `maxBytesPerStream` bytes; later
 * bytes are dropped, so a job that writes without end costs a fixed amount of memory.
 */
class PipeCollector
{
public:
    explicit PipeCollector(qsizetype maxBytesPerStream);

    void appendStdout(const QByteArray& chunk) { append(chunk, m_stdout, m_stdoutCut); }
    void appendStderr(const QByteArray& chunk) { append(chunk, m_stderr, m_stderrCut); }

    const QByteArray& stdoutBytes() const { return m_stdout; }
    const QByteArray& stderrBytes() const { return m_stderr; }
    /** Whether bytes of that stream were dropped at the limit. */
    bool stdoutCut() const { return m_stdoutCut; }
    bool stderrCut() const { return m_stderrCut; }
    /** True once any chunk of either stream did not fit whole. */
    bool outputWasTruncated() const { return m_stdoutCut || m_stderrCut; }

private:
    void append(const QByteArray& chunk, QByteArray& buffer, bool& cut) const;

    qsizetype m_maxBytesPerStream;
    QByteArray m_stdout;
    QByteArray m_stderr;
    bool m_stdoutCut = false;
    bool m_stderrCut = false;
};

} // namespace velmora
