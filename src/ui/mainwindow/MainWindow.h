#pragma once

#include "core/present/theme/ThemePalette.h"
#include "ui/mainwindow/MainMenu.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QTimer>

class QAction;

namespace velmora {

class SettingsFile;

/**
 * The application's one main window. It is built once and never destroyed: closing only hides it, and
 * showing it again shows the same view with its state. Its frame is remembered in the settings under
 * "VelmoraMainWindow" and restored before it is first shown; without a remembered frame it is sized from
 * the screen and centred. It reports when it is really on screen (shown, not minimised, exposed). It
 * knows nothing about the tray.
 */
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr auto frameKey = "VelmoraMainWindow";
    static constexpr QSize minimumContentSize{1024, 620};
    /** Moving or resizing saves the frame once it has been still this long. */
    static constexpr int frameSaveDelayMs = 500;
    /** Free memory goes back to the system this long after the window was closed. */
    static constexpr int memoryReleaseDelayMs = 2000;

    MainWindow(QWidget* view, SettingsFile& settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    /** The menu bar's action for a command; triggering it works while the window is hidden. */
    QAction* action(MenuCommand command) const { return m_actions.value(command); }

    /** Shows the window (restoring it when minimised), raises it and asks for the focus. */
    void bringToFront();
    /** Writes the frame now instead of after the delay. */
    void saveFrame();
    bool frameRestored() const { return m_frameRestored; }

    static QColor backgroundColor(AppearanceMode mode);

signals:
    void commandTriggered(velmora::MenuCommand command);
    /** The user closed the window (it is hidden, not destroyed). */
    void closed();
    /** Whether the window can be seen: false when hidden, minimised or not exposed. */
    void onScreenChanged(bool visible);
    /**
     * A moment after a close, right before free memory goes back to the system: caches that only the window
     * needed filled can be emptied now.
     */
    void releasingMemory();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    bool restoreFrame();
    void placeOnScreen();
    void watchNativeWindow();
    void releaseNativeWindow();
    void reportOnScreen();

    SettingsFile& m_settings;
    QHash<MenuCommand, QAction*> m_actions;
    QTimer m_saveTimer;
    QTimer m_releaseTimer;
    bool m_frameRestored = false;
    bool m_watchingNativeWindow = false;
};

} // namespace velmora
