/*
 * Copies chunks into a stream's buffer until its byte limit is reached.
 */
#include "services/jobs/PipeCollector.h"

#include <algorithm>

namespace velmora {

PipeCollector::PipeCollector(qsizetype maxBytesPerStream)
    : m_maxBytesPerStream(maxBytesPerStream)
{
}

void PipeCollector::append(const QByteArray& chunk, QByteArray& buffer, bool& cut) const
{
    // With limit 10 and 8 bytes held, a 5-byte chunk adds 2 and sets cut.
    const qsizetype room = std::max<qsizetype>(0, m_maxBytesPerStream - buffer.size());
    if (chunk.size() > room) {
        cut = true;
    }
    if (room > 0) {
        buffer.append(chunk.constData(), std::min(room, chunk.size()));
    }
}

} // namespace velmora
