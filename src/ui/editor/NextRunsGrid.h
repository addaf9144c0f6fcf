#pragma once

#include <QList>
#include <QWidget>

namespace velmora {

/**
 * The upcoming-runs preview: one card per day in as many equal columns as fit at 125 px or more with
 * 10 px between them, rows 10 px apart. The cards are rebuilt when the runs change and placed again on
 * every resize.
 */
class NextRunsGrid : public QWidget
{
    Q_OBJECT

public:
    struct Card
    {
        QString title;
        QString subtitle;
        QStringList times;
    };

    static constexpr int minimumColumnWidth = 125;
    static constexpr int spacing = 10;

    explicit NextRunsGrid(QWidget* parent = nullptr);

    void setCards(const QList<Card>& cards);
    const QList<Card>& cards() const { return m_cards; }
    QList<QWidget*> cardWidgets() const { return m_widgets; }

    /** The number of columns for a width: at least one. */
    static int columnCount(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(int width);

    QList<Card> m_cards;
    QList<QWidget*> m_widgets;
};

} // namespace velmora
