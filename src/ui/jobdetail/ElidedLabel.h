#pragma once

#include "ui/kit/VelmoraLabel.h"

namespace velmora {

/**
 * A label that shows its whole text when it fits in `maxLines` lines of its width (breaking anywhere,
 * as paths have no blanks), and otherwise cuts the text in the middle until it fits. The full text is
 * its tooltip and stays available through `fullText`.
 */
class ElidedLabel : public VelmoraLabel
{
    Q_OBJECT

public:
    ElidedLabel(const QString& text, ThemeColor role, int maxLines, QWidget* parent = nullptr);

    const QString& fullText() const { return m_full; }
    void setFullText(const QString& text);

    /** The text as shown in `width` pixels with `font`: whole, or cut in the middle, lines joined by "\n". */
    static QString fitted(const QString& text, const QFont& font, int width, int maxLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    QString m_full;
    int m_maxLines;
};

} // namespace velmora
