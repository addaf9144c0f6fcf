#include "services/shell/BackgroundTask.h"

#include "core/concurrency/WorkerRelease.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace velmora {

QFuture<void> BackgroundTask::start(QObject* receiver, QThreadPool* pool, Job job, NewestWins* newest)
{
    Q_ASSERT(receiver != nullptr);
    const quint64 ticket = newest != nullptr ? newest->issue() : 0;
    QFuture<Delivery> future =
        QtConcurrent::run(pool != nullptr ? pool : QThreadPool::globalInstance(), std::move(job));
    // The watcher is the receiver's child: once the receiver is gone, so is every hand-over to it.
    auto* watcher = new QFutureWatcher<Delivery>(receiver);
    // An answer can be large (a whole run history, a run's output of hundreds of megabytes): freeing it here
    // would stall this thread, also when it is never read (superseded, or its receiver went first). Once the
    // watcher has let go, the last reference leaves for a worker.
    QObject::connect(watcher, &QObject::destroyed,
                     [held = QFuture<Delivery>(future)]() mutable { WorkerRelease::drop(std::move(held)); });
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver, [watcher, newest, ticket] {
        watcher->deleteLater();
        if (newest != nullptr && !newest->isLatest(ticket)) {
            return;
        }
        const Delivery deliver = watcher->result();
        deliver();
    });
    watcher->setFuture(future);
    return QFuture<void>(future);
}

QString BackgroundTask::currentError()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace velmora
