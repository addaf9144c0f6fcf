#include "ui/tray/SystemTrayStatusItem.h"

#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

#include <cmath>

namespace velmora {

Q_LOGGING_CATEGORY(statusItemLog, "com.velmora.StatusItem")

namespace {

const QString symbolName = u"clock.badge.checkmark"_sym;
const QString productName = QStringLiteral("Velmora");

// The tray menu keeps the English wording of the application's dock menu.
const QString openWindowText = QStringLiteral("Open Velmora");
const QString newJobText = QStringLiteral("New Job...");
const QString quitText = QStringLiteral("Quit");

} // namespace

SystemTrayStatusItem::SystemTrayStatusItem(QObject* parent)
    : StatusItem(parent)
    , m_menu(new QMenu)
{
    m_menu->setObjectName(QStringLiteral("statusItemMenu"));
    // Built afresh each time it opens, like a dock menu, so the items never go stale.
    connect(m_menu, &QMenu::aboutToShow, this, &SystemTrayStatusItem::rebuildMenu);
    rebuildMenu();
    m_retry.setInterval(retryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &SystemTrayStatusItem::tryShow);
}

SystemTrayStatusItem::~SystemTrayStatusItem()
{
    delete m_tray;
    delete m_menu;
}

void SystemTrayStatusItem::install()
{
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(this);
        m_tray->setContextMenu(m_menu);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) {
                emit clicked();
            }
        });
        refreshIcon();
    }
    tryShow();
}

void SystemTrayStatusItem::tryShow()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_retry.stop();
        m_tray->show();
        qCInfo(statusItemLog, "Tray icon shown");
        return;
    }
    if (m_retries >= maxRetries) {
        m_retry.stop();
        qCWarning(statusItemLog, "No system tray found; the main window is the way in");
        return;
    }
    ++m_retries;
    m_retry.start();
}

bool SystemTrayStatusItem::hasButton() const
{
    return m_tray && m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayStatusItem::setTitle(const QString& title)
{
    if (title == m_title) {
        return;
    }
    m_title = title;
    refreshIcon();
}

QRect SystemTrayStatusItem::geometry() const
{
    return m_tray ? m_tray->geometry() : QRect();
}

QString SystemTrayStatusItem::toolTip() const
{
    // The title starts with its own blank.
    return productName + m_title;
}

void SystemTrayStatusItem::rebuildMenu()
{
    m_menu->clear();
    connect(m_menu->addAction(openWindowText), &QAction::triggered, this, &StatusItem::openWindowRequested);
    connect(m_menu->addAction(newJobText), &QAction::triggered, this, &StatusItem::newJobRequested);
    m_menu->addSeparator();
    connect(m_menu->addAction(quitText), &QAction::triggered, this, &StatusItem::quitRequested);
}

void SystemTrayStatusItem::refreshIcon()
{
    if (!m_tray) {
        return;
    }
    const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(renderIcon(m_title, side, ratio)));
    }
    m_tray->setIcon(icon);
    m_tray->setToolTip(toolTip());
}

QImage SystemTrayStatusItem::renderIcon(const QString& title, int side, qreal devicePixelRatio)
{
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A filled tile keeps the symbol and the countdown readable on light and dark panels alike.
    const QRectF tile(0.5, 0.5, side - 1.0, side - 1.0);
    QPainterPath path;
    path.addRoundedRect(tile, side * 0.2, side * 0.2);
    painter.fillPath(path, VelmoraTheme::color(ThemeColor::Info, AppearanceMode::Light));
    const QColor ink(Qt::white);

    const QString text = title.trimmed();
    if (text.isEmpty()) {
        SymbolProvider::paint(painter, tile.adjusted(side * 0.14, side * 0.14, -side * 0.14, -side * 0.14),
                              symbolName, ink, FontWeight::Semibold);
        return image;
    }
    // Square tray slots leave no room beside the symbol, so the countdown goes beneath it.
    const qreal symbolSide = side * 0.5;
    SymbolProvider::paint(painter, QRectF((side - symbolSide) / 2, side * 0.04, symbolSide, symbolSide), symbolName,
                          ink, FontWeight::Semibold);
    const QRectF textBox(side * 0.04, side * 0.54, side * 0.92, side * 0.42);
    QFont font = VelmoraTheme::ui(textBox.height() * 0.9, FontWeight::Bold);
    const qreal width = QFontMetricsF(font, &image).horizontalAdvance(text);
    if (width > textBox.width()) {
        font.setPointSizeF(font.pointSizeF() * textBox.width() / width);
    }
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(textBox, Qt::AlignCenter, text);
    return image;
}

} // namespace velmora
