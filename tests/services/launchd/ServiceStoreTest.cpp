#include "ServiceManagerFixture.h"

#include "PostedChangeSignal.h"
#include "services/launchd/ServiceStore.h"
#include "support/SignalWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velmora::test {
namespace {

class ServiceStoreTest : public ServiceManagerFixture
{
protected:
    void SetUp() override
    {
        ServiceManagerFixture::SetUp();
        m_runner->setScript([](const QString&, const QStringList& arguments) {
            return ServiceProcessResult{arguments.first() == u"print" ? 113 : 0, {}};
        });
    }

    template <typename T>
    static T await(const QFuture<T>& future)
    {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 20000));
        if constexpr (!std::is_void_v<T>) {
            return future.result();
        }
    }

    PostedChangeSignal m_change;
};

TEST_F(ServiceStoreTest, Perform_RunsOneActionAtATimeAndPostsOnlyAfterSuccess)
{
    ServiceStore store(manager(), &m_change);
    QSignalSpy posted(&m_change, &DatabaseChangeSignal::changed);
    QSemaphore gate;
    const ManagedService web = own(QStringLiteral("web"));
    QFuture<bool> first = store.perform(QStringLiteral("登録しました"), [&](const ServiceManager& m) {
        gate.acquire();
        m.registerService(web);
    });
    EXPECT_TRUE(store.busy());

    bool secondRan = false;
    QFuture<bool> second = store.perform(QStringLiteral("x"), [&](const ServiceManager&) { secondRan = true; });
    EXPECT_TRUE(second.isFinished());
    EXPECT_FALSE(second.result());
    EXPECT_TRUE(store.refresh().isFinished());
    EXPECT_FALSE(store.refreshing());

    gate.release();
    EXPECT_TRUE(await(first));
    EXPECT_FALSE(secondRan);
    EXPECT_FALSE(store.busy());
    EXPECT_EQ(store.notice(), QStringLiteral("登録しました"));
    EXPECT_EQ(store.services(), QList<ManagedService>{web});
    EXPECT_EQ(store.statuses().value(web.id).state, ServiceStatus::State::Stopped);
    EXPECT_TRUE(waitForCount(posted, 1));

    QFuture<bool> failing = store.perform(QStringLiteral("x"), [&](const ServiceManager& m) { m.registerService(web); });
    EXPECT_FALSE(await(failing));
    EXPECT_EQ(store.error(), QStringLiteral("同じ名前、ポート、launchdラベルのサービスがすでに登録されています。"));
    EXPECT_EQ(store.notice(), QStringLiteral("登録しました"));
    EXPECT_FALSE(store.busy());
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(posted.count(), 1);
}

TEST_F(ServiceStoreTest, Notice_StaysItsFullTimeAfterTheLatestSuccess)
{
    constexpr int lifetimeMs = 400;
    auto store = std::make_unique<ServiceStore>(manager(), nullptr, nullptr, std::chrono::milliseconds(lifetimeMs));
    QElapsedTimer sinceSecond;
    QObject::connect(store.get(), &ServiceStore::noticeChanged, store.get(), [&] {
        if (store->notice() == QStringLiteral("二")) {
            sinceSecond.start();
        }
    });
    EXPECT_TRUE(await(store->perform(QStringLiteral("一"), [](const ServiceManager&) {})));
    waitUntil([] { return false; }, lifetimeMs / 2);
    EXPECT_TRUE(await(store->perform(QStringLiteral("二"), [](const ServiceManager&) {})));
    ASSERT_EQ(store->notice(), QStringLiteral("二"));
    ASSERT_TRUE(waitUntil([&] { return !store->notice(); }, 5000));
    // Precise timers never fire early: the first success's clearing must not cut the second short.
    EXPECT_GE(sinceSecond.elapsed(), lifetimeMs);

    // A store dropped while its notice is pending leaves nothing behind that fires.
    EXPECT_TRUE(await(store->perform(QStringLiteral("三"), [](const ServiceManager&) {})));
    store.reset();
    waitUntil([] { return false; }, lifetimeMs + 100);
}

TEST_F(ServiceStoreTest, Refresh_MarksUnreadableStatusesAndKeepsListsWhenItFails)
{
    const ServiceManager services = manager();
    const ManagedService broken = own(QStringLiteral("broken"));
    const ManagedService fine = own(QStringLiteral("fine"));
    services.registerService(broken);
    services.registerService(fine);
    QSemaphore blockPrint;
    std::atomic<bool> blocking = false;
    m_runner->setScript([&](const QString&, const QStringList& arguments) -> ServiceProcessResult {
        if (arguments.first() == u"print" && blocking) {
            blockPrint.acquire();
        }
        if (arguments.first() == u"print" && arguments.at(1).endsWith(broken.id)) {
            return {7, QStringLiteral("odd\n")};
        }
        return {arguments.first() == u"print" ? 113 : 0, {}};
    });
    ServiceStore store(services, &m_change);
    await(store.refresh());
    ASSERT_EQ(store.services().size(), 2);
    const ServiceStatus unknown = store.statuses().value(broken.id);
    EXPECT_EQ(unknown.state, ServiceStatus::State::Unknown);
    EXPECT_EQ(unknown.detail, broken.label() + QStringLiteral("の状態を確認できません：odd\n"));
    EXPECT_FALSE(unknown.loaded);
    EXPECT_FALSE(unknown.autoStart);
    EXPECT_EQ(store.statuses().value(fine.id).state, ServiceStatus::State::Stopped);

    // While one refresh runs, another returns at once.
    blocking = true;
    QFuture<void> running = store.refresh();
    EXPECT_TRUE(store.refreshing());
    EXPECT_TRUE(store.refresh().isFinished());
    blocking = false;
    blockPrint.release(2);
    await(running);
    EXPECT_FALSE(store.refreshing());

    // The services lock held elsewhere: the refresh fails and the old lists stay.
    m_database->deleteService(fine);
    const int fd = ::open(QFile::encodeName(services.directory() + QStringLiteral("/control.lock")).constData(), O_RDWR);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    await(store.refresh());
    EXPECT_EQ(store.error(), QStringLiteral("別のサービス操作を実行中です。少し待ってから再試行してください。"));
    EXPECT_EQ(store.services().size(), 2);
    ::close(fd);
    await(store.refresh());
    EXPECT_EQ(store.services().size(), 1);
    EXPECT_TRUE(store.error());
}

} // namespace
} // namespace velmora::test
