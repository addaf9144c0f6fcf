#pragma once

#include "core/present/theme/ThemeTint.h"
#include "ui/kit/VelmoraFont.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace velmora {

/**
 * A one-line text of the dashboard in a palette role, resolved when painted, with an optional leading
 * symbol or dot. It keeps its natural width unless made elidable, when it gives way and ends in an
 * ellipsis. Texts and colours change in place, so a card updates its rows without rebuilding them.
 */
class DashboardLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    DashboardLabel(const QFont& font, ThemeTint color, const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    ThemeTint color() const { return m_color; }
    void setColor(ThemeTint color);
    QFont font() const { return m_font; }

    /** A symbol drawn before the text, `size` being its font size. */
    void setSymbol(const QString& symbol, qreal size, FontWeight weight, ThemeTint color, qreal spacing);
    QString symbol() const { return m_symbol; }
    /** Cuts the text with an ellipsis instead of insisting on its width. */
    void setElidable(bool elidable);
    /** Right-aligns the text in whatever width the label gets. */
    void setTrailingAligned(bool trailing);
    /** The text as painted at the current width. */
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal leadingWidth() const;

    QFont m_font;
    ThemeTint m_color;
    QString m_text;
    QString m_symbol;
    qreal m_symbolSize = 0;
    FontWeight m_symbolWeight = FontWeight::Regular;
    ThemeTint m_symbolColor;
    qreal m_spacing = 0;
    bool m_elidable = false;
    bool m_trailing = false;
};

} // namespace velmora
