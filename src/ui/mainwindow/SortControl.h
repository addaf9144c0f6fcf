#pragma once

#include "core/present/mainwindow/JobSort.h"

#include <QToolButton>

class QMenu;

namespace velmora {

/**
 * The list's sort menu: a borderless button showing the current key and its direction, opening a menu of
 * the keys. There is no direction button: picking the current key again reverses it, which the owner
 * decides; the control only reports the pick.
 */
class SortControl : public QToolButton
{
    Q_OBJECT

public:
    explicit SortControl(QWidget* parent = nullptr);

    void setOrder(JobSort sort, bool ascending);
    JobSort sort() const { return m_sort; }
    bool ascending() const { return m_ascending; }
    /** The direction symbol beside the key's label. */
    QString directionSymbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void picked(velmora::JobSort sort);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QMenu* m_menu = nullptr;
    JobSort m_sort = JobSort::NextRun;
    bool m_ascending = true;
    bool m_hovered = false;
};

} // namespace velmora
