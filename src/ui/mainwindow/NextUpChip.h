#pragma once

#include "core/present/mainwindow/NextUpEntry.h"

#include <QAbstractButton>

namespace velmora {

/**
 * One chip of the next-up strip: the entry's coloured dot, its name and the countdown, laid out at its
 * full width (never narrowed). The whole chip, its margins included, is the click target.
 */
class NextUpChip : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 12;
    static constexpr int spacing = 8;
    static constexpr int dotSize = 6;

    NextUpChip(const NextUpEntry& entry, const QString& countdown, QWidget* parent = nullptr);

    const NextUpEntry& entry() const { return m_entry; }
    const QString& countdown() const { return m_countdown; }
    /** A newer entry or countdown for the same item. */
    void setEntry(const NextUpEntry& entry, const QString& countdown);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();

    NextUpEntry m_entry;
    QString m_countdown;
};

} // namespace velmora
