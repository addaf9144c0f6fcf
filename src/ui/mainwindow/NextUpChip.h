#pragma once

#include "core/present/mainwindow/NextUpEntry.h"

#include <QAbstractButton>
#include <QLinearGradient>

#include <optional>

namespace velmora {

/**
 * One chip of the next-up strip: the entry's coloured dot, its name and the countdown, laid out at its
 * full width (never narrowed). The whole chip, its margins included, is the click target.
 */
class NextUpChip : public QAbstractButton
{
    Q_OBJECT

public:
    /**
     * How the strip's edges fade what lies under them, in the strip's visible area: fully drawn from
     * `width` pixels inside an edge that has more beyond it, transparent at that edge.
     */
    struct EdgeFade
    {
        bool leading = false;
        bool trailing = false;
        qreal visibleWidth = 0;
        qreal width = 0;

        /** The opacity at `x` of the visible area. */
        qreal opacityAt(qreal x) const;
        /** The mask for something `length` wide whose left edge lies at `x`; none when it is fully drawn. */
        std::optional<QLinearGradient> mask(qreal x, qreal length) const;
    };

    static constexpr int horizontalPadding = 12;
    static constexpr int spacing = 8;
    static constexpr int dotSize = 6;

    NextUpChip(const NextUpEntry& entry, const QString& countdown, QWidget* parent = nullptr);

    const NextUpEntry& entry() const { return m_entry; }
    const QString& countdown() const { return m_countdown; }
    /** A newer entry or countdown for the same item. */
    void setEntry(const NextUpEntry& entry, const QString& countdown);
    /** The strip's fade and where in its visible area the chip's left edge lies. */
    void setFade(const EdgeFade& fade, qreal x);
    /** The chip's opacity at `x` of its own width. */
    qreal opacityAt(qreal x) const { return m_fade.opacityAt(m_x + x); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();
    void paintContent(QPainter& painter);

    NextUpEntry m_entry;
    QString m_countdown;
    EdgeFade m_fade;
    qreal m_x = 0;
};

} // namespace velmora
