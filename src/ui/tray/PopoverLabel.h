#pragma once

#include "core/present/theme/ThemePalette.h"
#include "ui/kit/VelmoraFont.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

namespace velmora {

/** What a popover label or plain button shows: an optional leading symbol or dot, then a one-line text. */
struct PopoverLabelStyle
{
    QString symbol;              // a symbol name, or empty
    qreal symbolSize = 0;        // the size of the symbol's font
    FontWeight symbolWeight = FontWeight::Regular;
    qreal dotDiameter = 0;       // a filled circle leads instead of a symbol when above 0
    ThemeColor leadingColor = ThemeColor::TextPrimary;
    qreal spacing = 0;           // between the leading item and the text
    QFont font;
    ThemeColor textColor = ThemeColor::TextPrimary;
};

/**
 * A one-line text of the popover with an optional leading symbol or dot, painted in palette roles that
 * are resolved at paint time. The text is plain (never rich text) and cut with an ellipsis when the
 * label is narrower than it.
 */
class PopoverLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    PopoverLabel(const PopoverLabelStyle& style, const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    const PopoverLabelStyle& style() const { return m_style; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    /** The space the leading item and the whole text take. */
    static QSizeF contentSize(const PopoverLabelStyle& style, const QString& text);
    /** Paints the content left-aligned and vertically centred in `rect`, in the colours of `context`. */
    static void paintContent(QPainter& painter, const QRectF& rect, const PopoverLabelStyle& style,
                             const QString& text, const QWidget* context);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PopoverLabelStyle m_style;
    QString m_text;
};

} // namespace velmora
