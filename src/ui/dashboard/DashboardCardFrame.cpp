/*
 * Builds the nested columns of a card: a header above a body, both inside one kit card that fills
 * the widget. Derived cards empty the body and then add new rows, some of them made by the helpers
 * here, which create a row but leave adding it to the caller.
 */
#include "ui/dashboard/DashboardCardFrame.h"

#include "ui/dashboard/DashboardCardHeader.h"
#include "ui/dashboard/DashboardDivider.h"
#include "ui/dashboard/DashboardLabel.h"
#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraTheme.h"

#include <QVBoxLayout>

namespace velmora {


DashboardCardFrame::DashboardCardFrame(const QString& icon, const QString& title, int minHeight, bool expands,
                                       QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_header = new DashboardCardHeader(icon, title, content);
    column->addWidget(m_header);
    m_bodyWidget = new QWidget(content);
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addWidget(m_bodyWidget);
    // The stretch takes up spare height, so header and body stay at the top when the card is
    // taller than its rows.
    column->addStretch(1);

    VelmoraCardOptions options;
    options.usesMaterial = false;
    options.expands = expands;
    // Zero or a negative height leaves the option at its default.
    if (minHeight > 0) {
        options.minHeight = minHeight;
    }
    m_card = new VelmoraCard(content, options, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    // A card that does not expand never grows beyond its size hint in height.
    setSizePolicy(QSizePolicy::Expanding, expands ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}

void DashboardCardFrame::clearBody()
{
    // Taking an item hands it to the caller, and deleting a widget's layout item leaves the widget
    // alive, so the two are disposed of separately. The loop ends when the empty column returns
    // null.
    while (QLayoutItem* item = m_body->takeAt(0)) {
        // Out of the tree at once, deleted later: the row being clicked may be the one replaced.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

QWidget* DashboardCardFrame::makeDivider()
{
    return new DashboardDivider(m_bodyWidget);
}

QWidget* DashboardCardFrame::makeEmptyRow(const QString& text)
{
    auto* row = new QWidget(m_bodyWidget);
    row->setObjectName(QStringLiteral("emptyRowWidget"));
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    auto* label = new DashboardLabel(VelmoraTheme::ui(13), {ThemeColor::TextTertiary}, text, row);
    label->setObjectName(QStringLiteral("emptyLabel"));
    label->setElidable(true);
    layout->addWidget(label);
    return row;
}

} // namespace velmora
