#pragma once

#include "ui/tray/StatusItem.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QTimer>

#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace velmora {

/**
 * The status item as a tray icon. Linux trays show an icon and a tooltip but no text, so the title goes
 * into both: the tooltip reads "Velmora" plus the title, and the icon draws the title under the clock
 * symbol. Without a tray the title is still kept. The tray is watched for as long as the application runs:
 * panels often start after the applications of a session, and they restart.
 */
class SystemTrayStatusItem final : public StatusItem
{
    Q_OBJECT

public:
    static constexpr int watchIntervalMs = 2000;

    explicit SystemTrayStatusItem(QObject* parent = nullptr);
    ~SystemTrayStatusItem() override;

    void install() override;
    bool hasButton() const override;
    QString title() const override { return m_title; }
    void setTitle(const QString& title) override;
    QRect geometry() const override;

    QString toolTip() const;
    /** The context menu, rebuilt with the same items each time it opens. */
    QMenu* menu() const { return m_menu; }

    /** Replaces the question whether a tray is there (tests; the default asks the desktop). */
    void setTrayAvailability(std::function<bool()> available) { m_trayAvailable = std::move(available); }
    /** Looks for the tray now: shows the icon when one has appeared, notes when it went away. */
    void checkTray();

    /** The tray image: the clock symbol, and the title beneath it when there is one. */
    static QImage renderIcon(const QString& title, int side, qreal devicePixelRatio = 1.0);
    /** What the icon of `side` pixels shows of the title: all of it, or its first unit where all would be illegible. */
    static QString iconText(const QString& title, int side);
    /** The tray sizes the icon is provided at. */
    static constexpr int iconSides[] = {16, 22, 24, 32, 48, 64};

private:
    static constexpr int symbolAboveTextFrom = 40;
    static constexpr qreal minimumLegibleInk = 7.5;
    static QRectF textBox(int side);
    static QFont fittedFont(const QString& text, const QRectF& box, QRectF* ink);
    static qreal fittedInkHeight(const QString& text, const QRectF& box);

    void rebuildMenu();
    void refreshIcon();

    QString m_title;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    QTimer m_watch;
    std::function<bool()> m_trayAvailable;
    bool m_trayPresent = false;
    bool m_warnedNoTray = false;
};

} // namespace velmora
