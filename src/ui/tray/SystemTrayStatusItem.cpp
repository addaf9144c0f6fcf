/*
 * Keeps a tray icon whose picture and tooltip carry the title, and turns clicks and menu choices
 * into signals. install() creates the icon once and starts the timer that runs checkTray(), which
 * shows the icon again when a tray appears. setTitle() stores the text and calls refreshIcon(),
 * which does nothing before install(); install() then draws the stored title. For each size
 * renderIcon() picks the text with iconText(), its place with textBox() and its size with
 * fittedFont().
 */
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
#include <QRegularExpression>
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
    // Filled once up front too, so the menu has its entries before it is first about to show.
    rebuildMenu();
    m_trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    m_watch.setInterval(watchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &SystemTrayStatusItem::checkTray);
}

SystemTrayStatusItem::~SystemTrayStatusItem()
{
    // The icon goes first because it still refers to the menu. The menu has no parent and
    // setContextMenu() takes no ownership, so it is deleted by hand.
    delete m_tray;
    delete m_menu;
}

void SystemTrayStatusItem::install()
{
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(this);
        m_tray->setContextMenu(m_menu);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Other activation reasons, such as a double click or a request for the context menu,
            // are not reported as clicks.
            if (reason == QSystemTrayIcon::Trigger) {
                emit clicked();
            }
        });
        refreshIcon();
    }
    checkTray();
    m_watch.start();
}

void SystemTrayStatusItem::checkTray()
{
    if (!m_tray) {
        return;
    }
    const bool available = m_trayAvailable();
    if (available && (!m_trayPresent || !m_tray->isVisible())) {
        // A tray that appeared (or came back after a restart) needs the icon docked afresh.
        m_tray->hide();
        m_tray->show();
        qCInfo(statusItemLog, "Tray icon shown");
    } else if (!available && m_trayPresent) {
        qCInfo(statusItemLog, "The system tray went away; the icon returns when a tray appears");
    } else if (!available && !m_warnedNoTray) {
        m_warnedNoTray = true;
        qCInfo(statusItemLog, "No system tray yet; the main window is the way in until one appears");
    }
    // Stored last, because the branches above compare the current state with that of the previous
    // check. That way the loss of a tray is logged once and not at each timer tick.
    m_trayPresent = available;
}

bool SystemTrayStatusItem::hasButton() const
{
    // checkTray() does not hide the icon when the tray goes away, so visibility alone cannot tell
    // whether there is something to click.
    return m_tray && m_tray->isVisible() && m_trayAvailable();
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
    // Clearing deletes the old actions together with their connections, so rebuilding does not
    // make a menu choice fire twice.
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
    // Each size is rendered on its own instead of scaled from one picture, since the text and
    // layout depend on the side.
    for (const int side : iconSides) {
        icon.addPixmap(QPixmap::fromImage(renderIcon(m_title, side, ratio)));
    }
    m_tray->setIcon(icon);
    m_tray->setToolTip(toolTip());
}

QString SystemTrayStatusItem::iconText(const QString& title, int side)
{
    const QString text = title.trimmed();
    if (text.isEmpty()) {
        return text;
    }
    const QRectF box = textBox(side);
    const qreal whole = fittedInkHeight(text, box);
    // Glyphs under about seven and a half pixels stop being readable in a panel: then only the largest unit is shown.
    if (whole >= minimumLegibleInk) {
        return text;
    }
    // Takes the leading number with its lowercase unit, so "2h 15m" becomes "2h". A text that does
    // not start that way is kept whole, however small it gets.
    static const QRegularExpression firstUnit(QStringLiteral("^\\d+[a-z]+"));
    const QRegularExpressionMatch match = firstUnit.match(text);
    return match.hasMatch() ? match.captured(0) : text;
}

QRectF SystemTrayStatusItem::textBox(int side)
{
    // Small slots give the whole tile to the countdown; large ones keep the symbol above it.
    if (side < symbolAboveTextFrom) {
        return QRectF(side * 0.06, side * 0.14, side * 0.88, side * 0.72);
    }
    // The box starts at half the side, below the symbol that renderIcon() draws from 0.06 to 0.46
    // of it.
    return QRectF(side * 0.06, side * 0.5, side * 0.88, side * 0.42);
}

QFont SystemTrayStatusItem::fittedFont(const QString& text, const QRectF& box, QRectF* ink)
{
    // Measures the text at a large size, then scales by the tighter direction. Ink of 200 by 75 in
    // a box of 17.6 by 14.4 allows 0.088 across and 0.192 down, so 0.088 is used and the ink ends
    // up about 6.6 high.
    QFont font = VelmoraTheme::ui(100, FontWeight::Bold);
    const QRectF reference = QFontMetricsF(font).tightBoundingRect(text);
    // Text without ink would make the scale divide by zero. `ink` is left untouched then, so
    // fittedInkHeight() returns 0.
    if (reference.isEmpty()) {
        return font;
    }
    const qreal scale = std::min(box.width() / reference.width(), box.height() / reference.height());
    font.setPointSizeF(font.pointSizeF() * scale);
    // Measured again rather than multiplied by the scale, since glyph metrics need not scale
    // exactly.
    if (ink) {
        *ink = QFontMetricsF(font).tightBoundingRect(text);
    }
    return font;
}

qreal SystemTrayStatusItem::fittedInkHeight(const QString& text, const QRectF& box)
{
    QRectF ink;
    fittedFont(text, box, &ink);
    return ink.height();
}

QImage SystemTrayStatusItem::renderIcon(const QString& title, int side, qreal devicePixelRatio)
{
    // A side of 22 at ratio 1.5 gives 33 real pixels. With the ratio set on the image, the
    // painting below still works in units of the side, 0 to 22.
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // A filled tile keeps the symbol and the countdown readable on light and dark panels alike.
    const QRectF tile(0.5, 0.5, side - 1.0, side - 1.0);
    QPainterPath path;
    path.addRoundedRect(tile, side * 0.2, side * 0.2);
    painter.fillPath(path, VelmoraTheme::color(ThemeColor::Info, AppearanceMode::Light));
    const QColor ink(Qt::white);

    const QString text = iconText(title, side);
    if (text.isEmpty()) {
        SymbolProvider::paint(painter, tile.adjusted(side * 0.14, side * 0.14, -side * 0.14, -side * 0.14),
                              symbolName, ink, FontWeight::Semibold);
        return image;
    }
    if (side >= symbolAboveTextFrom) {
        const qreal symbolSide = side * 0.4;
        SymbolProvider::paint(painter, QRectF((side - symbolSide) / 2, side * 0.06, symbolSide, symbolSide),
                              symbolName, ink, FontWeight::Semibold);
    }
    const QRectF box = textBox(side);
    QRectF inkRect;
    // The ink rectangle is relative to the baseline origin, which is also the point drawText()
    // takes. With the ink centred at (8, -5) and the box at (11, 11), the text starts at (3, 16).
    const QFont font = fittedFont(text, box, &inkRect);
    painter.setFont(font);
    painter.setPen(ink);
    // Centre the glyphs' own ink, not the line box: digits have no descenders to balance.
    painter.drawText(box.center() - inkRect.center(), text);
    return image;
}

} // namespace velmora
