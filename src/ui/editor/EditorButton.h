#pragma once

#include "core/present/theme/ThemePalette.h"
#include "ui/kit/VelmoraFont.h"
#include "ui/kit/VelmoraHoverButton.h"

#include <optional>

namespace velmora {

/**
 * The editor's small plain buttons: a symbol and/or a title in one colour role, with optional padding, a
 * surface chip behind it and an outline. Never a default button, so Return in a field never presses it.
 */
class EditorButton : public VelmoraHoverButton
{
    Q_OBJECT

public:
    struct Look
    {
        QString symbol;
        qreal symbolSize = 11;
        FontWeight symbolWeight = FontWeight::Semibold;
        qreal titleSize = 13;
        FontWeight titleWeight = FontWeight::Medium;
        ThemeColor role = ThemeColor::TextSecondary;
        QMargins padding;
        bool chip = false; // surface fill and border outline, radius 12
        int spacing = 4;
        std::optional<QSize> fixedSize;
    };

    EditorButton(const QString& title, const Look& look, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    const QString& symbol() const { return m_look.symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    qreal symbolBox() const;

    Look m_look;
};

} // namespace velmora
