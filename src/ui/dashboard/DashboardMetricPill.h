#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

/** A small figure: a caption over a monospaced value, on a muted rounded rectangle. */
class DashboardMetricPill : public QWidget
{
    Q_OBJECT

public:
    DashboardMetricPill(const QString& label, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    void setValue(const QString& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
};

} // namespace velmora
