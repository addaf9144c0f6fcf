#pragma once

#include <QtGlobal>

namespace velmora {

/**
 * Numbers a stream of requests so that only the latest one's answer is used: an answer to a request
 * that a later one has superseded is older news, even when it arrives first.
 */
class NewestWins
{
public:
    /** Numbers a new request; every earlier number stops being the latest. */
    quint64 issue() { return ++m_latest; }
    bool isLatest(quint64 ticket) const { return ticket == m_latest; }

private:
    quint64 m_latest = 0;
};

} // namespace velmora
