#pragma once

#include "ui/servicesview/ServiceGlassPanel.h"
#include "ui/servicesview/ServicesListModel.h"

namespace velmora {

class ServiceSymbol;
class VelmoraBadge;
class VelmoraLabel;

/**
 * One service in the list: a glass card with its state, port, process, hidden mark, last result and
 * start-at-login value. A click anywhere emits `activated`; the pointer entering and leaving emit
 * `hoverEntered` and `hoverLeft`; the context menu is the owner's (customContextMenuRequested).
 */
class ServiceRowWidget : public ServiceGlassPanel
{
    Q_OBJECT
    Q_PROPERTY(QString serviceId READ serviceId)

public:
    explicit ServiceRowWidget(const ManagedService& service, QWidget* parent = nullptr);

    QString serviceId() const { return m_service.id; }
    const ManagedService& service() const { return m_service; }
    /** Shows a newer copy of the record with what the list derives for it. */
    void setContent(const ManagedService& service, const ServicesListModel::Row& row, bool hovered);

signals:
    void activated();
    void hoverEntered();
    void hoverLeft();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ManagedService m_service;
    bool m_pressed = false;
    ServiceSymbol* m_dot;
    VelmoraLabel* m_name;
    VelmoraLabel* m_state;
    VelmoraLabel* m_port;
    VelmoraLabel* m_pid;
    VelmoraBadge* m_hiddenBadge;
    VelmoraLabel* m_result;
    VelmoraLabel* m_login;
};

} // namespace velmora
