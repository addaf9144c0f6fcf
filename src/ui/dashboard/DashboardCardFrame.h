#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace velmora {

class DashboardCardHeader;
class VelmoraCard;

/**
 * The frame every mosaic card shares: a solid kit card holding the header row and, 12 px below, a body
 * whose rows the card replaces when its content changes. Cards derive from it and fill `body()`.
 */
class DashboardCardFrame : public QWidget
{
    Q_OBJECT

public:
    DashboardCardFrame(const QString& icon, const QString& title, int minHeight, bool expands,
                       QWidget* parent = nullptr);

    DashboardCardHeader* header() const { return m_header; }
    VelmoraCard* card() const { return m_card; }

protected:
    /** The body's column; empty it with `clearBody()` before adding the new rows. */
    QVBoxLayout* body() const { return m_body; }
    void clearBody();
    /** A thin line in `border` across the body. */
    QWidget* makeDivider();
    /** The card's empty-state line. */
    QWidget* makeEmptyRow(const QString& text);

private:
    VelmoraCard* m_card;
    DashboardCardHeader* m_header;
    QWidget* m_bodyWidget;
    QVBoxLayout* m_body;
};

} // namespace velmora
