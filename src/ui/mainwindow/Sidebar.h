#pragma once

#include "core/present/mainwindow/SidebarItem.h"
#include "core/present/theme/ThemePalette.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace velmora {

class DetailDot;
class ServiceStore;
class SidebarRow;
class SidebarSource;
class VelmoraLabel;

/**
 * The fixed column at the main window's left edge: the scheduler's status line, the seven destinations
 * under their headers with count badges, and a footer with the runs of the last seven days and the
 * settings button. It keeps no state: every figure is computed again from its source (the window's root)
 * whenever the root calls `refresh()` (after it renews its model, advances its clock or loads its history),
 * and whenever the service list changes. Choices go back to the root as signals.
 */
class Sidebar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int columnWidth = 232;

    explicit Sidebar(const SidebarSource& source, QWidget* parent = nullptr);

    /** Asks for the item as the destination, also when it already is (the root also clears the list's selection). */
    void selectSidebar(SidebarItem item);
    /** Reads the counts, the status line and the footer again. */
    void refresh();
    /** Marks the source's destination as the chosen row. */
    void refreshSelection();

    SidebarRow* row(SidebarItem item) const { return m_rows.value(item); }
    ThemeColor statusColor() const { return m_statusColor; }
    QString statusText() const;
    QString footerText() const;
    QAbstractButton* settingsButton() const { return m_settingsButton; }

signals:
    void destinationChosen(velmora::SidebarItem item);
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildStatusLine();
    QWidget* buildNavigation();
    QWidget* buildFooter();
    void followServiceStore();

    const SidebarSource& m_source;
    QMap<SidebarItem, SidebarRow*> m_rows;
    DetailDot* m_statusDot = nullptr;
    VelmoraLabel* m_statusLabel = nullptr;
    VelmoraLabel* m_footerLabel = nullptr;
    bool m_footerCounted = false;
    QAbstractButton* m_settingsButton = nullptr;
    ThemeColor m_statusColor = ThemeColor::Success;
    QPointer<ServiceStore> m_serviceStore;
};

} // namespace velmora
