#pragma once

#include "ui/kit/VelmoraHoverButton.h"

namespace velmora {

/**
 * A 30 × 30 round, icon-only button. Its title is the tooltip and the accessible name; keyboard focus
 * shows a 2 px `info` ring inside the circle.
 */
class VelmoraIconButton : public VelmoraHoverButton
{
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)
    Q_PROPERTY(QString title READ title)

public:
    VelmoraIconButton(const QString& title, const QString& symbol, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

    QSize sizeHint() const override { return {30, 30}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_title;
    QString m_symbol;
};

} // namespace velmora
