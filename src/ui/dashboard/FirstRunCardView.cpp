/*
 * Shows a titled card with a heading, an explanation and one of two prebuilt buttons. `setContent`
 * chooses the button by visibility and `button()` reads the choice back from the hidden flag, so
 * no separate field has to be kept in step with the screen. Both buttons run the same stored
 * action.
 */
#include "ui/dashboard/FirstRunCardView.h"

#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraTheme.h"

#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

FirstRunCardView::FirstRunCardView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"firstRunCard"_s);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_heading = new VelmoraLabel(QString(), ThemeColor::TextPrimary, content);
    m_heading->setObjectName(u"firstRunHeadingLabel"_s);
    m_heading->setFont(VelmoraTheme::ui(17, FontWeight::Semibold));
    m_explanation = new VelmoraLabel(QString(), ThemeColor::TextSecondary, content);
    m_explanation->setObjectName(u"firstRunExplanationLabel"_s);
    m_explanation->setFont(VelmoraTheme::ui(14.5));
    m_explanation->setWordWrap(true);
    m_primary = new VelmoraPrimaryButton(QString(), u"plus"_s, content);
    m_primary->setObjectName(u"firstRunPrimaryButton"_s);
    m_secondary = new VelmoraSecondaryButton(QString(), u"calendar"_s, content);
    m_secondary->setObjectName(u"firstRunSecondaryButton"_s);
    column->addWidget(m_heading);
    column->addWidget(m_explanation);
    column->addWidget(m_primary, 0, Qt::AlignLeft);
    column->addWidget(m_secondary, 0, Qt::AlignLeft);
    // Keeps a single button on show before the first `setContent`, when `button()` already answers
    // with the primary one.
    m_secondary->hide();

    VelmoraCardOptions options;
    options.title = u"はじめに"_s;
    auto* card = new VelmoraCard(content, options, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    // The slot reads `m_action` at click time, so `setContent` can swap the action without
    // reconnecting; an empty action makes the click do nothing.
    for (VelmoraTextButton* button : {m_primary, m_secondary}) {
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_action) {
                m_action();
            }
        });
    }
}

void FirstRunCardView::setContent(const DashboardModel::FirstRun& content, std::function<void()> action)
{
    m_action = std::move(action);
    m_heading->setText(content.heading);
    m_explanation->setText(content.explanation);
    m_primary->setVisible(content.primary);
    m_secondary->setVisible(!content.primary);
    // Visibility has to be set first, since `button()` goes by it: with `primary` false the
    // primary button has just been hidden, so title and symbol go to the secondary.
    button()->setText(content.buttonTitle);
    button()->setSystemImage(content.buttonSymbol);
}

QString FirstRunCardView::heading() const
{
    return m_heading->text();
}

QString FirstRunCardView::explanation() const
{
    return m_explanation->text();
}

VelmoraTextButton* FirstRunCardView::button() const
{
    // `isHidden` reports explicit hiding only, whereas `isVisible` is also false while a parent is
    // off screen, so this answer holds before the card is shown.
    return m_primary->isHidden() ? m_secondary : m_primary;
}

} // namespace velmora
