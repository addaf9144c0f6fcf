#pragma once

#include "core/present/mainwindow/SidebarItem.h"
#include "core/present/theme/ThemePalette.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace velmora {

class DetailDot;
class MainWindowView;
class ServiceStore;
class SidebarRow;
class VelmoraLabel;

/**
 * The fixed column at the main window's left edge: the scheduler's status line, the seven destinations
 * under their headers with count badges, and a footer with the runs of the last seven days and the
 * settings button. It keeps no state: every figure is computed again from the root's fields and stores
 * whenever the root renews its model, advances its clock, loads its history or changes destination, and
 * whenever the service list changes.
 */
class Sidebar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int columnWidth = 232;

    explicit Sidebar(MainWindowView& root, QWidget* parent = nullptr);

    /** Makes the item the destination and clears the list's selection, also when it already was. */
    void selectSidebar(SidebarItem item);

    SidebarRow* row(SidebarItem item) const { return m_rows.value(item); }
    ThemeColor statusColor() const { return m_statusColor; }
    QString statusText() const;
    QString footerText() const;
    QAbstractButton* settingsButton() const { return m_settingsButton; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildStatusLine();
    QWidget* buildNavigation();
    QWidget* buildFooter();
    void refresh();
    void refreshSelection();
    void followServiceStore();

    MainWindowView& m_root;
    QMap<SidebarItem, SidebarRow*> m_rows;
    DetailDot* m_statusDot = nullptr;
    VelmoraLabel* m_statusLabel = nullptr;
    VelmoraLabel* m_footerLabel = nullptr;
    QAbstractButton* m_settingsButton = nullptr;
    ThemeColor m_statusColor = ThemeColor::Success;
    QPointer<ServiceStore> m_serviceStore;
};

} // namespace velmora
