#pragma once

#include <QCheckBox>

namespace velmora {

/**
 * A check box painted from the theme: the desktop style draws its box in a grey derived from the window
 * colour, about 1.8:1 on a light card and near-invisible on a dark one. Here the empty box has the
 * control border and the ticked one the info fill; the label takes the palette's window text colour.
 */
class VelmoraCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    static constexpr qreal boxSide = 14;

    explicit VelmoraCheckBox(const QString& text, QWidget* parent = nullptr);

    /** The box's rectangle in the widget: `boxSide` wide at the leading edge, centred vertically. */
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_keyboardFocus = false;
};

} // namespace velmora
