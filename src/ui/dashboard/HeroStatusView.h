#pragma once

#include "core/present/dashboard/DashboardHero.h"

#include <QWidget>

namespace velmora {

/** The hero card's verdict: a status dot beside the heading and the summary line; read as one element. */
class HeroStatusView : public QWidget
{
    Q_OBJECT

public:
    explicit HeroStatusView(QWidget* parent = nullptr);

    const DashboardHero::Status& status() const { return m_status; }
    void setStatus(const DashboardHero::Status& status);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DashboardHero::Status m_status;
};

} // namespace velmora
