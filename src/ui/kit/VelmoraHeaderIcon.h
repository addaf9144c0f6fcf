#pragma once

#include <QWidget>

namespace velmora {

/** The decorative disc that leads panel headers: a symbol in `accentText` on `accentSoft`, 32 × 32. */
class VelmoraHeaderIcon : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)

public:
    explicit VelmoraHeaderIcon(const QString& symbol, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

} // namespace velmora
