/*
 * Builds a centred column with a title, a message and a button for clearing the search. The button
 * starts hidden, and setSearchText alone decides whether it shows. Its click is passed on as
 * clearSearchRequested; the widget does not touch the search text itself.
 */
#include "ui/joblist/JobListNoMatchState.h"

#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraTheme.h"

#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

JobListNoMatchState::JobListNoMatchState(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"jobListNoMatchState"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(7);
    column->addStretch(1);
    auto* title = new VelmoraLabel(u"一致する項目がありません"_s, ThemeColor::TextPrimary, this);
    title->setObjectName(u"noMatchTitle"_s);
    title->setFont(VelmoraTheme::ui(14.5, FontWeight::Semibold));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* body = new VelmoraLabel(u"絞り込み条件または検索語を変更してください。"_s, ThemeColor::TextTertiary, this);
    body->setObjectName(u"noMatchMessage"_s);
    body->setFont(VelmoraTheme::ui(13));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(5);
    m_clear = new VelmoraSecondaryButton(u"検索をクリア"_s, u"xmark"_sym, this);
    m_clear->setObjectName(u"noMatchClearButton"_s);
    // Without this the button would appear together with its parent, even before any search text
    // has been set.
    m_clear->setVisible(false);
    column->addWidget(m_clear, 0, Qt::AlignHCenter);
    connect(m_clear, &QAbstractButton::clicked, this, &JobListNoMatchState::clearSearchRequested);
    column->addStretch(1);
}

void JobListNoMatchState::setSearchText(const QString& text)
{
    // With no search text there is nothing to clear, and the message alone remains; the layout
    // gives a hidden button no room.
    m_clear->setVisible(!text.isEmpty());
}

} // namespace velmora
