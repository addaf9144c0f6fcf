#pragma once

#include "core/model/CronJob.h"
#include "ui/kit/VelmoraHoverButton.h"

namespace velmora {

/**
 * One kind of job as a selectable card: its symbol, a selection mark and its title; the subtitle is the
 * tooltip. Not checkable: the form decides what is selected and tells the card.
 */
class JobKindCard : public VelmoraHoverButton
{
    Q_OBJECT

public:
    explicit JobKindCard(CronJob::JobType type, QWidget* parent = nullptr);

    CronJob::JobType type() const { return m_type; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    static QString title(CronJob::JobType type);
    static QString subtitle(CronJob::JobType type);
    static QString symbol(CronJob::JobType type);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CronJob::JobType m_type;
    bool m_selected = false;
};

} // namespace velmora
