/*
 * Checks a center that shows one toast at a time, closes it by a one-shot timer, and can run an
 * undo action attached to it. Timing tests inject a fake timer, read the delay that show() armed
 * and fire it by hand, so they wait for no real time. The undo tests use the center's default
 * timer and, for a late follow-up, the real event loop. Signal counts pin down how often the
 * current toast is reported as changed.
 */
#include "services/shell/ToastCenter.h"

#include "support/FakeTimer.h"
#include "support/SignalWait.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;
using velmora::test::waitUntil;

/** A toast center whose closing timer the test fires by hand. */
struct TimedCenter
{
    // The raw pointer is set first because timer is declared before center; the unique_ptr built
    // from it then hands ownership to the center. Swapping the two members would pass an
    // uninitialised pointer.
    TimedCenter()
        : timer(new test::FakeTimer)
        , center(std::unique_ptr<OneShotTimer>(timer))
    {
    }

    // Not owned here: it points at the timer given to center and must not be deleted or used after
    // center is gone.
    test::FakeTimer* timer;
    ToastCenter center;
};

TEST(ToastCenter, ShowReplacesAtOnceAndOnlyTheNewestToastsTimeCounts)
{
    TimedCenter t;
    ToastCenter& center = t.center;
    QSignalSpy changed(&center, &ToastCenter::currentChanged);
    EXPECT_FALSE(center.current());

    // The duration is in seconds and the timer takes milliseconds, so 0.08 arms 80 ms.
    center.show(QStringLiteral("first"), ToastMessage::Kind::Success, {}, ToastMessage::defaultUndoTitle(), 0.08);
    ASSERT_TRUE(center.current());
    const QUuid firstId = center.current()->id;
    EXPECT_EQ(center.current()->kind, ToastMessage::Kind::Success);
    EXPECT_EQ(center.current()->undoTitle, QStringLiteral("Undo"));
    EXPECT_FALSE(center.currentHasUndo());
    EXPECT_EQ(t.timer->armedDelay, std::chrono::milliseconds(80));

    center.show(QStringLiteral("second"), ToastMessage::Kind::Danger, {}, ToastMessage::defaultUndoTitle(), 0.3);
    ASSERT_TRUE(center.current());
    // A replacement gets a fresh id, which lets a toast be told apart from the one before it.
    EXPECT_NE(center.current()->id, firstId);
    EXPECT_EQ(center.current()->text, QStringLiteral("second"));
    // The second toast's own duration replaces the first one's.
    EXPECT_EQ(t.timer->armedDelay, std::chrono::milliseconds(300));

    ASSERT_TRUE(t.timer->fire());
    EXPECT_FALSE(center.current());
    EXPECT_FALSE(t.timer->armed());
    // One signal each for the first show, the second show and the close. Replacing a toast does
    // not report a close in between.
    EXPECT_EQ(changed.count(), 3);

    // A duration that is no time at all closes on the next pass rather than never.
    for (const double seconds : {0.0, -1.0, std::numeric_limits<double>::infinity()}) {
        // Zero, negative and infinite durations all arm a delay of 0 ms. Each round replaces the
        // toast of the round before, as the timer is not fired here.
        center.show(QStringLiteral("odd"), ToastMessage::Kind::Info, {}, ToastMessage::defaultUndoTitle(), seconds);
        EXPECT_EQ(t.timer->armedDelay, std::chrono::milliseconds(0)) << seconds;
    }
}

TEST(ToastCenter, DismissClosesAndIsQuietWhenNothingShows)
{
    TimedCenter t;
    ToastCenter& center = t.center;
    QSignalSpy changed(&center, &ToastCenter::currentChanged);
    center.dismiss();
    EXPECT_EQ(changed.count(), 0);

    center.show(QStringLiteral("gone soon"), ToastMessage::Kind::Info, {}, ToastMessage::defaultUndoTitle(), 0.05);
    center.dismiss();
    EXPECT_FALSE(center.current());
    EXPECT_FALSE(t.timer->armed()) << "a dismissed toast's time no longer runs";
    center.show(QStringLiteral("later"), ToastMessage::Kind::Info, {}, ToastMessage::defaultUndoTitle(), 0.4);
    ASSERT_TRUE(center.current());
    EXPECT_EQ(center.current()->text, QStringLiteral("later"));
    EXPECT_EQ(t.timer->armedDelay, std::chrono::milliseconds(400));
    // Show, dismiss and show again make three; the dismissal with nothing showing added none.
    EXPECT_EQ(changed.count(), 3);
}

TEST(ToastCenter, UndoRunsBeforeTheToastCloses)
{
    ToastCenter center;
    int undoCalls = 0;
    bool toastStillShownDuringUndo = false;
    // The action records whether the toast is still current when it runs, then shows another one
    // from inside the call. That covers both the order and what the dismissal after the action
    // closes.
    center.show(
        QStringLiteral("「a」を削除しました · 履歴も削除済み"), ToastMessage::Kind::Info,
        [&] {
            ++undoCalls;
            toastStillShownDuringUndo = center.current().has_value();
            // Posted synchronously by the action, so the dismissal right after closes it too.
            center.show(QStringLiteral("synchronous follow-up"));
        },
        ToastMessage::restoreJobUndoTitle());
    EXPECT_TRUE(center.currentHasUndo());
    center.undoCurrent();
    EXPECT_EQ(undoCalls, 1);
    EXPECT_TRUE(toastStillShownDuringUndo);
    // The follow-up shown inside the action is gone as well, because the dismissal closes whatever
    // toast is current at that moment.
    EXPECT_FALSE(center.current());

    // Nothing to undo now: nothing runs.
    center.undoCurrent();
    EXPECT_EQ(undoCalls, 1);

    // A follow-up posted on the next turn of the event loop survives the dismissal.
    center.show(QStringLiteral("deleted"), ToastMessage::Kind::Info, [&] {
        // A zero timer fires only once control is back in the event loop, after undoCurrent has
        // already dismissed the old toast.
        QTimer::singleShot(0, &center, [&] { center.show(QStringLiteral("restored"), ToastMessage::Kind::Success); });
    });
    center.undoCurrent();
    EXPECT_FALSE(center.current());
    ASSERT_TRUE(waitUntil([&] { return center.current().has_value(); }));
    EXPECT_EQ(center.current()->text, QStringLiteral("restored"));
}

TEST(ToastCenter, UndoWithoutActionLeavesTheToast)
{
    ToastCenter center;
    center.show(QStringLiteral("plain"));
    center.undoCurrent();
    // Without an action undoCurrent does nothing at all, not even the dismissal that would follow
    // an action.
    ASSERT_TRUE(center.current());
    EXPECT_EQ(center.current()->text, QStringLiteral("plain"));
}

TEST(ToastMessage, PosterTexts)
{
    // The texts are compared in full, so any change to wording or punctuation has to be made here
    // too.
    EXPECT_EQ(ToastMessage::jobDeletedText(QStringLiteral("backup")),
              QStringLiteral("「backup」を削除しました · 履歴も削除済み"));
    EXPECT_EQ(ToastMessage::deleteFailedText(QStringLiteral("ディスクがいっぱいです")),
              QStringLiteral("削除できませんでした：ディスクがいっぱいです"));
    EXPECT_EQ(ToastMessage::jobCreatedText(QStringLiteral("x")), QStringLiteral("「x」を作成しました"));
    EXPECT_EQ(ToastMessage::jobSavedText(QStringLiteral("x")), QStringLiteral("「x」を保存しました"));
    EXPECT_EQ(ToastMessage::restoreJobUndoTitle(), QStringLiteral("設定を復元"));
}
