#pragma once

#include <QObject>
#include <QSignalSpy>

#include <functional>

namespace velmora::test {

/** Runs the event loop until the spy has at least `count` emissions or the time-out passes. */
bool waitForCount(QSignalSpy& spy, int count, int timeoutMs = 5000);

/** Runs the event loop until the predicate holds or the time-out passes. */
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

} // namespace velmora::test
