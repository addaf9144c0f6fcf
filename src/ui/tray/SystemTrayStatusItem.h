#pragma once

#include "ui/tray/StatusItem.h"

#include <QImage>
#include <QTimer>

class QMenu;
class QSystemTrayIcon;

namespace velmora {

/**
 * The status item as a tray icon. Linux trays show an icon and a tooltip but no text, so the title goes
 * into both: the tooltip reads "Velmora" plus the title, and the icon draws the title under the clock
 * symbol. Without a tray the title is still kept, and the tray is looked for again a few times, since
 * panels often start after the applications of a session.
 */
class SystemTrayStatusItem final : public StatusItem
{
    Q_OBJECT

public:
    static constexpr int retryIntervalMs = 2000;
    static constexpr int maxRetries = 15;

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

    /** The tray image: the clock symbol, and the title beneath it when there is one. */
    static QImage renderIcon(const QString& title, int side, qreal devicePixelRatio = 1.0);

private:
    void tryShow();
    void rebuildMenu();
    void refreshIcon();

    QString m_title;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    QTimer m_retry;
    int m_retries = 0;
};

} // namespace velmora
