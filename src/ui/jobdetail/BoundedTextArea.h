#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QScrollArea>

namespace velmora {

class VelmoraLabel;

/**
 * A selectable, wrapping text that takes the height it needs up to `maxHeight` and scrolls inside
 * beyond that. "emptyText" stands in for an empty text.
 */
class BoundedTextArea : public QScrollArea
{
    Q_OBJECT

public:
    BoundedTextArea(const QString& text, const QString& emptyText, qreal size, ThemeColor role, int maxHeight,
                    bool showsScrollBar, QWidget* parent = nullptr);

    VelmoraLabel* label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int wantedHeight(int width) const;

    VelmoraLabel* m_label;
    int m_maxHeight;
    int m_lastWidth = -1;
};

} // namespace velmora
