// Runs on two offscreen screens (two-screens.json): "small", 1024 × 600 at the origin and primary, and
// "tall", 1920 × 1200 beside it.
#include "support/MainWindowFixture.h"
#include "support/RecordingPrompter.h"
#include "support/SignalWait.h"
#include "ui/editor/JobFormDialog.h"
#include "ui/jobdetail/JobInspectorView.h"
#include "ui/jobdetail/RunReader.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/servicesview/ServiceFormDialog.h"
#include "ui/servicesview/ServiceInspectorDialog.h"
#include "ui/servicesview/ServiceSheet.h"
#include "ui/servicesview/ServicesFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

namespace velmora::test {
namespace {

using namespace Qt::StringLiterals;

// Matches on the name, since the order of screens() is up to the platform. Gives null when no
// screen has that name, so callers assert on the result before using it.
QScreen* namedScreen(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    return nullptr;
}

// QRect has no printer that gtest would pick up in readable form, so failure messages spell it
// out: a rect at 30,30 of 720 by 560 reads "30,30 720×560".
std::string rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3×%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

/** Shows `window` on `screen`, near its top-left corner. */
void showOnScreen(QWidget& window, QScreen* screen, const QSize& size)
{
    // An ASSERT here returns from this helper alone; the calling test carries on with its next
    // statement.
    ASSERT_NE(screen, nullptr);
    window.resize(size);
    // Asking for the id forces the native window into being. Before that, windowHandle() is null
    // for a widget that has not been shown, and the next line would dereference it.
    window.winId();
    window.windowHandle()->setScreen(screen);
    // Positions are global across both screens, so the offset starts from this screen's own
    // corner. A bare (30, 30) would put the window back on the screen at the origin.
    window.move(screen->availableGeometry().topLeft() + QPoint(30, 30));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The sheet tests depend on the parent's screen, so a window that ended up elsewhere stops the
    // helper here.
    ASSERT_EQ(window.screen(), screen);
}

/**
 * The open sheet lies wholly on `screen`, and so do `last` (what sits lowest in it, which the user must
 * reach) and the scroll area whose content now scrolls.
 */
void expectOnScreenAndScrolling(const QDialog& sheet, const QScreen& screen, const QWidget& last,
                                const QScrollArea& scroll)
{
    // The available area leaves out space the platform reserves, such as a task bar, so it can be
    // smaller than the screen.
    const QRect available = screen.availableGeometry();
    ASSERT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.screen(), &screen);
    // The frame counts the window's title bar and borders as well as its contents, so decoration
    // pushed off the screen fails too.
    EXPECT_TRUE(available.contains(sheet.frameGeometry()))
        << sheet.objectName().toStdString() << " at " << rectText(sheet.frameGeometry()) << " on "
        << rectText(available);
    // A child's geometry is relative to its parent. Mapping its corner to global coordinates makes
    // it comparable with the screen's area.
    const QRect lastOnScreen(last.mapToGlobal(QPoint(0, 0)), last.size());
    EXPECT_TRUE(last.isVisible());
    EXPECT_TRUE(available.contains(lastOnScreen)) << last.objectName().toStdString() << " at " << rectText(lastOnScreen);
    // Compares the scroll area's bottom edge, in sheet coordinates, with the sheet's height. It
    // fails if the sheet was shortened while its scroll area kept its length and runs out below.
    EXPECT_LE(scroll.mapTo(&sheet, QPoint(0, scroll.height())).y(), sheet.height());
    EXPECT_GT(scroll.verticalScrollBar()->maximum(), 0) << "the content should scroll";
}

// Runs the sheets of the main window with real inspector and editor widgets, built by factories
// that borrow the fixture's store, clock and prompter.
class SheetScreenFitMainWindowTest : public MainWindowFixture
{
protected:
    // A fixed start at noon UTC keeps what the views show independent of the day and time zone of
    // the run.
    SheetScreenFitMainWindowTest()
        : MainWindowFixture({.start = QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc())})
    {
    }

    // Closes an open sheet, then destroys the view while prompter still exists. The view belongs
    // to the base class, so left to the base it would outlive prompter, to which its child widgets
    // were given a reference. The null check covers a test that stopped before building a view.
    ~SheetScreenFitMainWindowTest() override
    {
        if (view && view->currentSheet()) {
            view->currentSheet()->done(QDialog::Rejected);
        }
        view.reset();
    }

    MainWindowView& showViewOn(QScreen* screen)
    {
        // The factories run later, when a sheet is opened, and capture this. They must therefore
        // not be called once the fixture is gone.
        MainWindowView::Views views;
        views.jobInspector = [this](const CronJob& job, const QDateTime& now, MainWindowView::JobInspectorActions actions,
                                    QWidget* parent) -> QWidget* {
            return new JobInspectorView(job, now, *store, RunReader::from(*history), clock, prompter,
                                        {actions.close, actions.edit, actions.remove}, parent);
        };
        views.jobEditor = [this](const std::optional<CronJob>& editing, QWidget* parent) -> QDialog* {
            return new JobFormDialog(*store, toasts, prompter, clock, editing, parent);
        };
        MainWindowView& v = buildView(std::move(views));
        showOnScreen(v, screen, QSize(1000, 560));
        visibility.set(true);
        return v;
    }

    RecordingPrompter prompter;
};

TEST_F(SheetScreenFitMainWindowTest, DetailSheetAndEditor_StayOnASmallScreenAndScroll)
{
    QScreen* small = namedScreen(u"small"_s);
    ASSERT_NE(small, nullptr);
    // The detail sheet asks for 800 and the editor for 736: neither fits.
    ASSERT_LT(small->availableGeometry().height(), 736);
    const CronJob job = CronJob::create(CronJob::newId(), u"Nightly"_s, u"0 3 * * *"_s, u"echo nightly"_s, true,
                                        CronJob::JobType::Command, std::nullopt, std::nullopt,
                                        CronJob::ExecutionPermission::Unrestricted, clock.now());
    // Saved before the view is built; the wait for one job below then holds the test until there
    // is a job for openDetail to show.
    database->saveJob(job);
    MainWindowView& v = showViewOn(small);
    waitForJobs(1);

    v.openDetail(u"job:"_s + job.id);
    QDialog* detail = v.currentSheet();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
    auto* inspectorScroll = detail->findChild<QScrollArea*>(u"inspectorScroll"_s);
    ASSERT_NE(inspectorScroll, nullptr);
    // The scroll area is passed twice because it also stands in for the lowest item of this sheet,
    // which has no button row to check.
    expectOnScreenAndScrolling(*detail, *small, *inspectorScroll, *inspectorScroll);
    // Just the height gives way: 720 fits into the 1024 px width, so the sheet keeps it.
    EXPECT_EQ(detail->width(), 720);

    // The detail sheet has to be gone before the editor is asked for, or currentSheet() could
    // still return the old one.
    v.setDetailTarget(std::nullopt);
    ASSERT_EQ(v.currentSheet(), nullptr);
    v.setShowAddSheet(true);
    // The cast gives null for another kind of dialog, so the assertion below checks the type as
    // well as the presence.
    auto* editor = qobject_cast<JobFormDialog*>(v.currentSheet());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    auto* formScroll = editor->findChild<QScrollArea*>(u"formScrollArea"_s);
    ASSERT_NE(formScroll, nullptr);
    auto* save = editor->findChild<VelmoraPrimaryButton*>();
    ASSERT_NE(save, nullptr);
    expectOnScreenAndScrolling(*editor, *small, *save, *formScroll);
}

class SheetScreenFitServicesTest : public ServicesFixture
{
protected:
    // Opens the inspector over window and waits until it is exposed, so that its geometry is
    // settled for the caller. The wait uses EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    ServiceInspectorDialog* openInspector(QWidget& window, const ManagedService& service)
    {
        auto* inspector = new ServiceInspectorDialog(*m_store, m_visibility, m_clock, m_prompter, service, m_home.path(),
                                                     &window);
        ServiceSheet::open(inspector, &window, [] {});
        EXPECT_TRUE(QTest::qWaitForWindowExposed(inspector));
        return inspector;
    }
};

TEST_F(SheetScreenFitServicesTest, InspectorAndEditForm_StayOnTheSmallScreenTheyOpenOn)
{
    QScreen* small = namedScreen(u"small"_s);
    ASSERT_NE(small, nullptr);
    ManagedService web = own(u"web"_s, 8080);
    manager().registerService(web);
    refresh();
    QWidget window;
    showOnScreen(window, small, QSize(1000, 560));

    ServiceInspectorDialog* inspector = openInspector(window, web);
    auto* inspectorScroll = inspector->findChild<QScrollArea*>(u"serviceInspectorScroll"_s);
    ASSERT_NE(inspectorScroll, nullptr);
    expectOnScreenAndScrolling(*inspector, *small, *inspectorScroll, *inspectorScroll);

    // The edit form opens over the inspector, on the same screen.
    inspector->openEditForm();
    ServiceFormDialog* form = inspector->editForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    auto* save = form->findChild<VelmoraPrimaryButton*>(u"serviceFormSaveButton"_s);
    auto* formScroll = form->findChild<QScrollArea*>(u"serviceFormScroll"_s);
    ASSERT_TRUE(save && formScroll);
    expectOnScreenAndScrolling(*form, *small, *save, *formScroll);
    // Closed from the top down: the form lies over the inspector, so it goes first.
    form->requestDismiss();
    inspector->reject();
}

TEST_F(SheetScreenFitServicesTest, OnATallScreen_ASheetKeepsItsOwnSize)
{
    // Placed by the screen of the window it opens over, not by the primary screen (the small one).
    QScreen* tall = namedScreen(u"tall"_s);
    ASSERT_NE(tall, nullptr);
    // If the tall screen were primary, placement by the primary screen would pass as well and the
    // test would prove nothing.
    ASSERT_NE(tall, QGuiApplication::primaryScreen());
    ManagedService web = own(u"web"_s);
    manager().registerService(web);
    refresh();
    QWidget window;
    showOnScreen(window, tall, QSize(1000, 700));

    ServiceInspectorDialog* inspector = openInspector(window, web);
    // With 1200 px on offer the 800 px height fits, so neither the size nor the limits of 520 and
    // 940 may have been cut down as on the 600 px screen.
    EXPECT_EQ(inspector->size(), QSize(720, 800));
    EXPECT_EQ(inspector->minimumHeight(), 520);
    EXPECT_EQ(inspector->maximumHeight(), 940);
    EXPECT_EQ(inspector->screen(), tall);
    EXPECT_TRUE(tall->availableGeometry().contains(inspector->frameGeometry()));
    inspector->reject();
}

} // namespace
} // namespace velmora::test
