#pragma once

#include <QAbstractButton>

namespace velmora {

/**
 * The kit's text button: a 30 px high rounded rectangle holding an optional symbol and the title. The
 * primary kind has the accent fill, the secondary kind the surface fill. It tracks the pointer itself
 * and animates nothing; `clicked` runs the caller's action once on release inside the button.
 */
class VelmoraTextButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QString systemImage READ systemImage WRITE setSystemImage)
    Q_PROPERTY(bool primary READ isPrimary)
    Q_PROPERTY(bool hovered READ isHovered)

public:
    VelmoraTextButton(bool primary, const QString& title, const QString& systemImage = QString(),
                      QWidget* parent = nullptr);

    bool isPrimary() const { return m_primary; }
    bool isHovered() const { return m_hovered; }
    QString systemImage() const { return m_systemImage; }
    void setSystemImage(const QString& symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QFont titleFont() const;

    bool m_primary;
    bool m_hovered = false;
    QString m_systemImage;
};

} // namespace velmora
