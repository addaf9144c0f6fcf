/*
 * Checks the wording of failure notifications and how often permission to show them is requested.
 * A recording notifier takes the place of the desktop one, counting requests and keeping each post
 * as a pair of title and body.
 */
#include "services/jobs/NotificationService.h"
#include "support/RecordingNotifier.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

using velmora::NotificationService;
using velmora::test::RecordingNotifier;

TEST(NotificationService, FailureTextsAreExactAndNameIsInsertedUnchanged)
{
    EXPECT_EQ(NotificationService::failureTitle(), QStringLiteral("Velmora：ジョブの実行に失敗"));
    EXPECT_EQ(NotificationService::failureBody(QStringLiteral("Backup"), 1),
              QStringLiteral("「Backup」は終了コード1で失敗しました"));
    // Blanks, quotation marks and markup characters in a job name must reach the body without
    // trimming or escaping, and a negative exit code keeps its sign.
    EXPECT_EQ(NotificationService::failureBody(QStringLiteral(" 「x」 <b>&"), -15),
              QStringLiteral("「 「x」 <b>&」は終了コード-15で失敗しました"));
}

TEST(NotificationService, RequestsPermissionOncePerProcessAndPostsEveryFailure)
{
    RecordingNotifier notifier;
    NotificationService service(notifier);

    service.requestAuthorization(); // the settings screen's request does not count as the once-only one
    EXPECT_FALSE(service.didRequestAuthorization());

    service.sendFailureNotification(QStringLiteral("A"), 1);
    service.sendFailureNotification(QStringLiteral("B"), 2);

    EXPECT_TRUE(service.didRequestAuthorization());
    EXPECT_EQ(notifier.authorizationRequests, 2); // one from the settings screen, one once-only
    const auto posts = notifier.posts();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].first, NotificationService::failureTitle());
    EXPECT_EQ(posts[1].second, QStringLiteral("「B」は終了コード2で失敗しました"));
}

// Eight threads report a failure on one fresh service, so the check for an earlier request and the
// marking of it must act as one step. All eight posts must still arrive.
TEST(NotificationService, ConcurrentFirstFailuresIssueExactlyOneRequest)
{
    RecordingNotifier notifier;
    NotificationService service(notifier);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&service, i] { service.sendFailureNotification(QStringLiteral("job"), i); });
    }
    for (auto& thread : threads) {
        // Every thread has to end before the counters are read and before the service they refer
        // to is destroyed.
        thread.join();
    }
    EXPECT_EQ(notifier.authorizationRequests, 1);
    EXPECT_EQ(notifier.posts().size(), 8);
}
