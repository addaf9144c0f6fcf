#pragma once

#include "storage/sql/DatabaseError.h"
#include "storage/sql/Pool.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace velmora {

namespace detail {

/**
 * The type-free half of an observation: its cancel flag, the tables its last fetch read, and the
 * delivery to the context object's thread.
 */
class ObservationCore : public PoolObserver, public std::enable_shared_from_this<ObservationCore>
{
public:
    ObservationCore(Pool& pool, QObject* context, std::function<void(const DatabaseError&)> onError);

    void start();
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

    void databaseChanged(const std::set<std::string>& tables) override;

protected:
    /** Runs the fetch on a reader (tables read are recorded) and posts its outcome. */
    virtual void fetchAndPost(Connection& reader) = 0;
    void post(std::function<void()> delivery);

private:
    void refresh();
    void postError(const DatabaseError& error);

    Pool& m_pool;
    QPointer<QObject> m_context;
    bool m_hasContext;
    std::function<void(const DatabaseError&)> m_onError;
    std::atomic<bool> m_cancelled{false};
    std::optional<std::set<std::string>> m_region; // nothing known yet: any change re-runs
    bool m_registered = false;
};

template <typename T>
class ValueObservation final : public ObservationCore
{
public:
    ValueObservation(Pool& pool, std::function<T(Connection&)> fetch, QObject* context,
                     std::function<void(T)> onChange, std::function<void(const DatabaseError&)> onError)
        : ObservationCore(pool, context, std::move(onError))
        , m_fetch(std::move(fetch))
        , m_onChange(std::move(onChange))
    {
    }

protected:
    void fetchAndPost(Connection& reader) override
    {
        T value = m_fetch(reader);
        post([this, value = std::move(value)]() mutable { m_onChange(std::move(value)); });
    }

private:
    std::function<T(Connection&)> m_fetch;
    std::function<void(T)> m_onChange;
};

} // namespace detail

/** Keeps an observation alive; destroying or cancelling it stops all further deliveries. */
class ObservationHandle
{
public:
    ObservationHandle() = default;
    explicit ObservationHandle(std::shared_ptr<detail::ObservationCore> core)
        : m_core(std::move(core))
    {
    }
    ObservationHandle(ObservationHandle&&) noexcept = default;
    ObservationHandle& operator=(ObservationHandle&& other) noexcept;
    ObservationHandle(const ObservationHandle&) = delete;
    ObservationHandle& operator=(const ObservationHandle&) = delete;
    ~ObservationHandle() { cancel(); }

    void cancel();
    bool isActive() const { return m_core && !m_core->isCancelled(); }

private:
    std::shared_ptr<detail::ObservationCore> m_core;
};

/**
 * Watches the result of `fetch` (run in a read transaction on a reader). The first result and, after
 * every committed write of `pool` to a table the fetch read, each new result are delivered by a queued
 * call on the main thread, never inside this call, in commit order. A failed fetch is delivered to
 * `onError`; the observation keeps watching. Deliveries stop when the handle goes or `context` (when
 * given) is destroyed. Writes by other processes are not seen.
 */
template <typename T>
ObservationHandle observe(Pool& pool, std::function<T(Connection&)> fetch, QObject* context,
                          std::function<void(T)> onChange, std::function<void(const DatabaseError&)> onError = {})
{
    auto core = std::make_shared<detail::ValueObservation<T>>(pool, std::move(fetch), context, std::move(onChange),
                                                              std::move(onError));
    core->start();
    return ObservationHandle(std::move(core));
}

} // namespace velmora
