/*
 * Tries five ways of quitting against eight form states, each in a freshly started application.
 * openForm() restarts the application and leaves one dialog open, the termination signals are tied
 * to that application, and quitsWithZero() runs a real event loop in which the quit is triggered.
 * The outcome is judged by the exit code, the number of aboutToQuit signals, any visible message
 * box and the number of jobs. The job and service saved in the constructor outlast the restarts,
 * so the edit forms have something to open.
 */
#include "app/AppFixture.h"
#include "platform/linux/TerminationSignals.h"
#include "services/jobs/JobStore.h"
#include "services/launchd/ServiceStore.h"
#include "ui/editor/JobFormDialog.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/servicesview/ServiceFormDialog.h"
#include "ui/servicesview/ServiceInspectorDialog.h"
#include "ui/servicesview/ServicesListModel.h"
#include "ui/servicesview/ServicesView.h"
#include "ui/tray/MenuBarPopoverView.h"
#include "ui/tray/PopoverButton.h"
#include "ui/tray/TrayController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <ostream>

// Every way of quitting ends the application whatever form is open, changed or not: nobody is asked, and
// no form is left closed in an application that keeps running.
namespace velmora::test {
namespace {

enum class OpenForm
{
    NewJob,
    EditJob,
    NewService,
    EditService,
};

struct OpenFormCase
{
    const char* name;
    OpenForm form;
    bool changed;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const OpenFormCase& formCase, std::ostream* out)
{
    *out << formCase.name;
}

class QuitWithOpenForms : public AppFixture, public ::testing::WithParamInterface<OpenFormCase>
{
protected:
    QuitWithOpenForms()
    {
        m_job = saveJob(u"Nightly report"_s, u"0 3 * * *"_s);
        m_service.id = ManagedService::newId();
        m_service.name = u"api"_s;
        m_service.command = u"sleep 1000"_s;
        m_service.workingDirectory = home.path();
        m_service.createdAt = clock.now();
        database->saveService(m_service);
    }

    /** A newly started application with the case's form open on its window, changed as the case says. */
    QDialog* openForm()
    {
        // The test calls this once per way of quitting, so the application that has already quit
        // is destroyed before the next one starts.
        application.reset();
        MainWindowView& root = startActiveWindow();
        QDialog* form = nullptr;
        switch (GetParam().form) {
        case OpenForm::NewJob:
            root.requestAddJob();
            form = activeOfType<JobFormDialog>();
            break;
        case OpenForm::EditJob:
            root.setEditingJob(m_job);
            form = activeOfType<JobFormDialog>();
            break;
        case OpenForm::NewService:
            root.setSidebarItem(SidebarItem::Services);
            // The page may not exist right after the sidebar changes, and the next line
            // dereferences it.
            EXPECT_TRUE(waitUntil([&] { return root.servicesView() != nullptr; }));
            root.servicesView()->setShowAdd(true);
            form = activeOfType<ServiceFormDialog>();
            break;
        case OpenForm::EditService:
            form = openServiceEditForm(root);
            break;
        }
        if (form && GetParam().changed) {
            // The two kinds of dialog name their name field differently, so the lookup depends on
            // which one is open.
            const char* field = qobject_cast<JobFormDialog*>(form) ? "nameLineEdit" : "serviceNameField";
            QTest::keyClicks(form->findChild<QLineEdit*>(QLatin1String(field)), u" draft"_s);
        }
        return form;
    }

    /** Runs the event loop until something quits it, which `quitIt` is to do; true when it quit with 0. */
    bool quitsWithZero(const std::function<void()>& quitIt)
    {
        // Context object for the connection and both timers. Its destruction on return drops them,
        // so a leftover 20-second timer cannot end the next way's loop and the lambda cannot touch
        // a dead `quits`.
        QObject cycle;
        int quits = 0;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &cycle, [&] { ++quits; });
        // Queued rather than called directly, because a quit requested before exec() would have no
        // loop to end.
        QTimer::singleShot(0, &cycle, quitIt);
        // Only a quit that never comes ends the loop with another code.
        QTimer::singleShot(20000, &cycle, [] { QCoreApplication::exit(1); });
        const int code = QApplication::exec();
        EXPECT_EQ(quits, 1) << "the work done at quit ran once";
        return code == 0;
    }

    /** Whether a question box is on screen; nobody may be asked anything at quit. */
    static bool anyQuestionShown()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // topLevelWidgets() also lists hidden windows, hence the visibility check.
            if (qobject_cast<QMessageBox*>(window) && window->isVisible()) {
                return true;
            }
        }
        return false;
    }

private:
    // Goes the way a user would: services page, inspector, edit form. A null result is caught by
    // the caller's ASSERT.
    ServiceFormDialog* openServiceEditForm(MainWindowView& root)
    {
        root.setSidebarItem(SidebarItem::Services);
        // Waits for the page, an idle store and at least one service, since constFirst() below
        // needs a list that is not empty.
        EXPECT_TRUE(waitUntil([&] {
            return root.servicesView() && !root.serviceStore()->refreshing()
                   && !root.serviceStore()->services().isEmpty();
        }, 10000));
        if (!root.servicesView()) {
            return nullptr;
        }
        root.servicesView()->model().setDetail(root.serviceStore()->services().constFirst());
        auto* inspector = qobject_cast<ServiceInspectorDialog*>(root.servicesView()->currentSheet());
        if (!inspector) {
            ADD_FAILURE() << "the service inspector did not open";
            return nullptr;
        }
        // Editing can become available some time after the inspector opens, so the form is
        // requested only then.
        EXPECT_TRUE(waitUntil([&] { return inspector->model().editEnabled(); }, 10000));
        inspector->openEditForm();
        return inspector->editForm();
    }

    CronJob m_job;
    ManagedService m_service;
};

TEST_P(QuitWithOpenForms, EveryWayOfQuittingQuitsWithStatusZero)
{
    const struct
    {
        const char* name;
        std::function<void(Application&)> quit;
    } ways[] = {
        {"SIGTERM", [](Application&) { std::raise(SIGTERM); }},
        {"SIGINT", [](Application&) { std::raise(SIGINT); }},
        {"SIGHUP", [](Application&) { std::raise(SIGHUP); }},
        {"the popover's 終了",
         [](Application& app) {
             auto* button = app.tray().popoverView()->findChild<PopoverButton*>(u"quitButton"_s);
             // A failed ASSERT leaves only this lambda. No quit follows, so the 20-second timer
             // ends the loop with 1 and the way is reported as failed.
             ASSERT_NE(button, nullptr);
             QTest::mouseClick(button, Qt::LeftButton);
         }},
        {"the tray menu's Quit", [this](Application&) { emit statusItem.quitRequested(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QPointer<QDialog> form = openForm();
        ASSERT_NE(form, nullptr);
        // As main() wires them: the signals quit through the application, whatever is open.
        std::unique_ptr<TerminationSignals> termination(TerminationSignals::install());
        ASSERT_NE(termination, nullptr);
        // Has to come before the quit: a raised SIGTERM, SIGINT or SIGHUP without a handler kills
        // the test process. `termination` lasts for one round and is destroyed before openForm()
        // resets the application it was tied to.
        application->quitOn(*termination);

        EXPECT_TRUE(quitsWithZero([&] { way.quit(*application); }));
        EXPECT_FALSE(anyQuestionShown());
        // The one job is the constructor's; a new-job form saved during the quit would make it
        // two.
        EXPECT_EQ(application->jobStore().jobs().size(), 1) << "an unsaved form saves nothing";
    }
}

// The case names become test name suffixes, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, QuitWithOpenForms,
    ::testing::Values(OpenFormCase{"NewJobUnchanged", OpenForm::NewJob, false},
                      OpenFormCase{"NewJobChanged", OpenForm::NewJob, true},
                      OpenFormCase{"EditJobUnchanged", OpenForm::EditJob, false},
                      OpenFormCase{"EditJobChanged", OpenForm::EditJob, true},
                      OpenFormCase{"NewServiceUnchanged", OpenForm::NewService, false},
                      OpenFormCase{"NewServiceChanged", OpenForm::NewService, true},
                      OpenFormCase{"EditServiceUnchanged", OpenForm::EditService, false},
                      OpenFormCase{"EditServiceChanged", OpenForm::EditService, true}),
    [](const ::testing::TestParamInfo<OpenFormCase>& formCase) { return std::string(formCase.param.name); });

} // namespace
} // namespace velmora::test
