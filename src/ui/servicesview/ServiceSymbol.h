#pragma once

#include "core/present/theme/ThemePalette.h"
#include "ui/kit/VelmoraFont.h"

#include <QWidget>

namespace velmora {

/** One symbol sized for text of a given size, tinted with a palette role resolved when painted. */
class ServiceSymbol : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol)

public:
    ServiceSymbol(const QString& symbol, qreal textSize, ThemeColor role, FontWeight weight = FontWeight::Regular,
                  QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    ThemeColor role() const { return m_role; }
    void setRole(ThemeColor role);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    ThemeColor m_role;
    FontWeight m_weight;
};

} // namespace velmora
