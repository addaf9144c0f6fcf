/*
 * Lays out a title that gives way and a count text that does not. Both texts live in their labels,
 * and the getters read them back from there.
 */
#include "ui/dashboard/DashboardCardHeader.h"

#include "ui/dashboard/DashboardLabel.h"
#include "ui/kit/VelmoraTheme.h"

#include <QHBoxLayout>

namespace velmora {

DashboardCardHeader::DashboardCardHeader(const QString& icon, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_title = new DashboardLabel(VelmoraTheme::ui(15.5, FontWeight::Semibold), {ThemeColor::TextPrimary}, title, this);
    m_title->setObjectName(QStringLiteral("cardTitleLabel"));
    m_title->setSymbol(icon, 14.5, FontWeight::Semibold, {ThemeColor::TextSecondary}, 8);
    m_title->setElidable(true);
    // The title has the only stretch and may be elided, so a narrow card shortens it and leaves
    // the count whole.
    row->addWidget(m_title, 1);
    row->addSpacing(8);
    m_pill = new DashboardLabel(VelmoraTheme::ui(12.5, FontWeight::Medium), {ThemeColor::TextSecondary}, {}, this);
    m_pill->setObjectName(QStringLiteral("cardPillLabel"));
    row->addWidget(m_pill, 0);
}

QString DashboardCardHeader::title() const
{
    return m_title->text();
}

// Text and colour change inside the existing label, which skips values equal to its own, so
// repeating a call costs no repaint.
void DashboardCardHeader::setPill(const QString& text, ThemeColor color)
{
    m_pill->setText(text);
    m_pill->setColor({color});
}

QString DashboardCardHeader::pillText() const
{
    return m_pill->text();
}

ThemeTint DashboardCardHeader::pillColor() const
{
    return m_pill->color();
}

} // namespace velmora
