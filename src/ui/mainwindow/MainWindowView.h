#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace velmora {

class AppNotifications;
class JobStore;
class SettingsStore;
class WindowVisibility;

/**
 * The main window's root view. It is built once and kept for the life of the process, so a window that
 * is closed and shown again keeps its state. It answers the application's five in-process
 * notifications: a new job opens the editor, a new service selects the services section and opens its
 * form, services selects that section, a services reload refreshes the list, and settings opens the
 * settings panel. For now it shows a summary of the jobs in place of the full window content.
 */
class MainWindowView : public QWidget
{
    Q_OBJECT

public:
    enum class Section { Jobs, Services };

    MainWindowView(JobStore& jobStore, SettingsStore& settings, WindowVisibility& visibility,
                   AppNotifications& notifications, QWidget* parent = nullptr);

    Section currentSection() const { return m_section; }
    void selectSection(Section section);

    bool isSettingsOpen() const { return m_settingsOpen; }
    void openSettings();
    void closeSettings();

signals:
    void newJobEditorRequested();
    void newServiceFormRequested();
    void servicesRefreshRequested();
    void sectionChanged(velmora::MainWindowView::Section section);
    void settingsOpenChanged(bool open);

private:
    void onNotification(const QString& name);
    void updateJobSummary();
    void updateSettingsSummary();

    JobStore& m_jobStore;
    SettingsStore& m_settings;
    WindowVisibility& m_visibility;

    Section m_section = Section::Jobs;
    bool m_settingsOpen = false;

    QPushButton* m_jobsButton = nullptr;
    QPushButton* m_servicesButton = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_jobSummary = nullptr;
    QLabel* m_notice = nullptr;
    QWidget* m_settingsPanel = nullptr;
    QLabel* m_settingsSummary = nullptr;
};

} // namespace velmora
