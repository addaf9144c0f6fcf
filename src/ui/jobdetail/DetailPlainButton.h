#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QAbstractButton>
#include <QFont>

namespace velmora {

/**
 * A button without bezel: an optional symbol and a title in one colour, e.g. "コピー" or "削除". A disabled
 * one is drawn faded and takes no clicks.
 */
class DetailPlainButton : public QAbstractButton
{
    Q_OBJECT

public:
    DetailPlainButton(const QString& symbol, const QString& title, ThemeColor role, qreal symbolSize = 11,
                      QFont titleFont = {}, QWidget* parent = nullptr);

    ThemeColor role() const { return m_role; }
    void setSymbol(const QString& symbol);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    ThemeColor m_role;
    qreal m_symbolSize;
    QFont m_titleFont;
};

} // namespace velmora
