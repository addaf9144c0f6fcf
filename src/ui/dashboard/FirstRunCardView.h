#pragma once

#include "core/present/dashboard/DashboardModel.h"

#include <QWidget>

#include <functional>

namespace velmora {

class VelmoraLabel;
class VelmoraTextButton;

/** "はじめに": shown instead of the card mosaic while no run is loaded. */
class FirstRunCardView : public QWidget
{
    Q_OBJECT

public:
    explicit FirstRunCardView(QWidget* parent = nullptr);

    /** `action` runs when the button is pressed. */
    void setContent(const DashboardModel::FirstRun& content, std::function<void()> action);

    QString heading() const;
    QString explanation() const;
    /** The button on screen. */
    VelmoraTextButton* button() const;

private:
    VelmoraLabel* m_heading;
    VelmoraLabel* m_explanation;
    VelmoraTextButton* m_primary;
    VelmoraTextButton* m_secondary;
    std::function<void()> m_action;
};

} // namespace velmora
