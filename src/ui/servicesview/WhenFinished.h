#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

namespace velmora {

/**
 * Calls `done` with the future's result on `context`'s thread once it finishes; nothing when `context` is
 * gone by then (a sheet closed while its action ran). A finished future still answers on the next turn, so
 * callers see one order whichever way the store answered.
 */
template <typename T, typename Done>
void whenFinished(QObject* context, const QFuture<T>& future, Done done)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<T>) {
                             done();
                         } else {
                             done(watcher->future().result());
                         }
                     });
    watcher->setFuture(future);
}

} // namespace velmora
