#pragma once

#include <QAbstractButton>

namespace velmora {

/**
 * A small on/off switch tinted `info`. It is not checkable: a click only emits `clicked`, and the owner
 * sets `on` from the stored state, so a refused change leaves the switch as it was. Screen readers get
 * its accessible name and the value "オン" or "オフ".
 */
class PopoverSwitch : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn)

public:
    explicit PopoverSwitch(QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    /** The accessible value: "オン" or "オフ". */
    QString accessibleValue() const;

    QSize sizeHint() const override { return {28, 16}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
};

} // namespace velmora
