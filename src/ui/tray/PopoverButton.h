#pragma once

#include "ui/tray/PopoverLabel.h"

#include <QAbstractButton>
#include <QMargins>

namespace velmora {

/**
 * A plain popover button (no chrome): a label's content, optionally on a capsule filled with the text
 * colour at 10 %. It dims while pressed and fires `clicked` on release inside.
 */
class PopoverButton : public QAbstractButton
{
    Q_OBJECT

public:
    PopoverButton(const PopoverLabelStyle& style, const QString& text, QWidget* parent = nullptr);

    const PopoverLabelStyle& style() const { return m_style; }
    /** Gives the button a tinted capsule with this padding around its content. */
    void setCapsule(const QMarginsF& padding);
    bool hasCapsule() const { return m_capsule; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PopoverLabelStyle m_style;
    bool m_capsule = false;
    QMarginsF m_padding;
};

} // namespace velmora
