#include "ui/mainwindow/MainWindow.h"

#include "core/present/window/WindowPlacement.h"
#include "platform/MemoryRelease.h"
#include "platform/WindowActivation.h"
#include "services/settings/SettingsFile.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace velmora {

Q_LOGGING_CATEGORY(mainWindowLog, "com.velmora.MainWindow")

MainWindow::MainWindow(QWidget* view, SettingsFile& settings, QWidget* parent)
    : QMainWindow(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Velmora"));
    setMinimumSize(minimumContentSize);
    // The background is painted in paintEvent, in the colours of the current appearance.
    setAttribute(Qt::WA_StyledBackground, false);
    view->setParent(this);
    setCentralWidget(view);
    buildMenus();

    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(frameSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &MainWindow::saveFrame);

    // What the hidden window lets go of is freed over the next moments, partly on worker threads (its run
    // history, its panes' data, deferred deletions); the free memory goes back once that has settled.
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(memoryReleaseDelayMs);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] {
        if (!isVisible()) {
            emit releasingMemory();
            // The tray's popover paints again from the same caches when it opens.
            Surfaces::releaseCache();
            SymbolProvider::releaseCache();
            releaseFreeMemory();
            releaseMappedFilePages();
        }
    });

    m_frameRestored = restoreFrame();
    if (!m_frameRestored) {
        placeOnScreen();
    }
}

MainWindow::~MainWindow()
{
    // The native window outlives this part of the object and reports its last state change on the way out.
    if (QWindow* window = windowHandle()) {
        window->removeEventFilter(this);
        disconnect(window, nullptr, this, nullptr);
    }
}

QColor MainWindow::backgroundColor(AppearanceMode mode)
{
    return mode == AppearanceMode::Dark ? QColor(7, 20, 29) : QColor(245, 250, 253);
}

void MainWindow::buildMenus()
{
    for (const MainMenu::Menu& entry : MainMenu::table()) {
        QMenu* menu = menuBar()->addMenu(entry.title);
        for (const std::optional<MainMenu::Item>& item : entry.items) {
            if (!item) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(item->text);
            action->setShortcut(item->shortcut);
            action->setShortcutContext(Qt::WindowShortcut);
            action->setMenuRole(QAction::NoRole);
            connect(action, &QAction::triggered, this,
                    [this, command = item->command] { emit commandTriggered(command); });
            m_actions.insert(item->command, action);
        }
    }
}

void MainWindow::bringToFront()
{
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
    // Managers refuse an application's own activation when another window has the focus; the request
    // through the window manager brings a covered window to the front as well.
    if (QWindow* window = windowHandle()) {
        requestWindowActivation(*window);
    }
}

bool MainWindow::restoreFrame()
{
    const std::optional<QString> saved = m_settings.stringValue(QLatin1String(frameKey));
    if (!saved) {
        return false;
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(saved->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !restoreGeometry(*decoded)) {
        qCWarning(mainWindowLog, "Ignoring an unreadable saved window frame");
        return false;
    }
    return true;
}

void MainWindow::placeOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const std::optional<QRect> available = screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    const QSize size = windowplacement::mainWindowContentSize(available).expandedTo(minimumContentSize);
    resize(size);
    const QRect area = available ? *available : QRect(QPoint(0, 0), windowplacement::fallbackArea);
    move(windowplacement::centred(size, area).topLeft());
}

void MainWindow::saveFrame()
{
    m_saveTimer.stop();
    const QString error =
        m_settings.setString(QLatin1String(frameKey), QString::fromLatin1(saveGeometry().toBase64()));
    if (!error.isEmpty()) {
        qCWarning(mainWindowLog, "Cannot save the window frame: %s", qUtf8Printable(error));
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the window, its view and their state live as long as the process.
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        emit closed();
        // After the hide has run its course (the frame saved, the last events delivered).
        QMetaObject::invokeMethod(this, &MainWindow::releaseNativeWindow, Qt::QueuedConnection);
    }
}

void MainWindow::releaseNativeWindow()
{
    // Closing already took the platform window down; the window object and the widget's back buffer remain.
    if (isVisible() || !windowHandle()) {
        return;
    }
    // A dialog of this window still on screen keeps it: its own native window points to this one.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (const QWidget* child : children) {
        if (child->isWindow() && child->isVisible()) {
            return;
        }
    }
    saveFrame();
    if (QWindow* window = windowHandle()) {
        window->removeEventFilter(this);
        disconnect(window, nullptr, this, nullptr);
    }
    m_watchingNativeWindow = false;
    // A closed window keeps a back buffer the size of the window in shared memory. It goes with the window
    // object; showing the window again makes new ones, and every widget keeps its state.
    destroy(true, true);
    m_releaseTimer.start();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (isVisible()) {
        m_saveTimer.start();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible()) {
        m_saveTimer.start();
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    watchNativeWindow();
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    m_saveTimer.start();
    emit onScreenChanged(false);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor(VelmoraTheme::mode(this)));
    QMainWindow::paintEvent(event);
}

void MainWindow::watchNativeWindow()
{
    QWindow* window = windowHandle();
    if (m_watchingNativeWindow || !window) {
        return;
    }
    m_watchingNativeWindow = true;
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, &MainWindow::reportOnScreen);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        // Handled after the window has taken the event, when isExposed() tells the new state.
        QMetaObject::invokeMethod(this, &MainWindow::reportOnScreen, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::reportOnScreen()
{
    const QWindow* window = windowHandle();
    const bool hidden = !window || window->visibility() == QWindow::Hidden
                        || window->visibility() == QWindow::Minimized;
    emit onScreenChanged(!hidden && window->isExposed());
}

} // namespace velmora
