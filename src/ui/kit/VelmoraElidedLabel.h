#pragma once

#include "ui/kit/VelmoraLabel.h"

namespace velmora {

/**
 * A label that shows its text in at most `maximumLines` lines (one by default) and cuts it at the end
 * with "…" when it does not fit; the whole text is then its tooltip. It asks for its full width but
 * accepts none, so a long text never pushes its neighbours (a sheet's close button, the edge of a form)
 * out of their place. Sheet titles and one-line messages use it, so every long title is cut the same way.
 */
class VelmoraElidedLabel : public VelmoraLabel
{
    Q_OBJECT

public:
    explicit VelmoraElidedLabel(const QString& text = QString(), ThemeColor role = ThemeColor::TextPrimary,
                                QWidget* parent = nullptr);

    const QString& fullText() const { return m_full; }
    void setFullText(const QString& text);
    void setMaximumLines(int lines);
    /** Whether the shown text is cut. */
    bool isElided() const { return m_elided; }

    /** `text` as shown in `width` pixels of `font` in at most `maximumLines` lines, joined by "\n". */
    static QString fitted(const QString& text, const QFont& font, int width, int maximumLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maximumLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();
    int room(int width) const;
    int linesHeight(int lines) const;

    QString m_full;
    int m_maximumLines = 1;
    bool m_elided = false;
};

} // namespace velmora
