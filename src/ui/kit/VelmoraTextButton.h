#pragma once

#include "ui/kit/VelmoraHoverButton.h"

namespace velmora {

/**
 * The kit's text button: a 30 px high rounded rectangle holding an optional symbol and the title. The
 * primary kind has the accent fill, the secondary kind the surface fill. It tracks the pointer itself
 * and animates nothing; `clicked` runs the caller's action once on release inside the button.
 */
class VelmoraTextButton : public VelmoraHoverButton
{
    Q_OBJECT
    Q_PROPERTY(QString systemImage READ systemImage WRITE setSystemImage)
    Q_PROPERTY(bool primary READ isPrimary)

public:
    VelmoraTextButton(bool primary, const QString& title, const QString& systemImage = QString(),
                      QWidget* parent = nullptr);

    bool isPrimary() const { return m_primary; }
    QString systemImage() const { return m_systemImage; }
    void setSystemImage(const QString& symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QFont titleFont() const;

    bool m_primary;
    QString m_systemImage;
};

} // namespace velmora
