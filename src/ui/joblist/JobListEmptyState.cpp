/*
 * Builds a centred column of icon space, title, message, add button and shortcut hint. The
 * constructor lays it out once, and the clock icon is drawn later in paintEvent, at the place the
 * layout gave an otherwise empty slot widget. A click on the button leaves as addRequested, so the
 * receiver of that signal decides what adding means.
 */
#include "ui/joblist/JobListEmptyState.h"

#include "core/text/PlatformWording.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

#include <cmath>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

VelmoraLabel* centredLabel(const QString& text, const QFont& font, ThemeColor role, QWidget* parent)
{
    auto* label = new VelmoraLabel(text, role, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

constexpr qreal iconSize = 26.5;

} // namespace

JobListEmptyState::JobListEmptyState(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"jobListEmptyState"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // This stretch and its twin at the end share the spare height, which keeps the group
    // vertically centred.
    column->addStretch(1);
    m_iconSlot = new QWidget(this);
    // Widget sizes are whole pixels, so the side is rounded up: a box of 30.2 would get a slot of
    // 31, never one smaller than the icon's box.
    const int side = static_cast<int>(std::ceil(SymbolProvider::boxSize(iconSize)));
    m_iconSlot->setFixedSize(side, side);
    m_iconSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_iconSlot, 0, Qt::AlignHCenter);
    auto* title = centredLabel(u"ジョブまたはオートメーションがありません"_s,
                               VelmoraTheme::ui(15.5, FontWeight::Semibold), ThemeColor::TextPrimary, this);
    title->setObjectName(u"emptyStateTitle"_s);
    column->addWidget(title);
    auto* body = centredLabel(u"AIプロンプトまたはシェルコマンドの実行予定を作成しましょう。"_s, VelmoraTheme::ui(13),
                              ThemeColor::TextTertiary, this);
    body->setObjectName(u"emptyStateMessage"_s);
    column->addWidget(body);
    column->addSpacing(2);
    m_add = new VelmoraPrimaryButton(u"新規ジョブ"_s, u"plus"_sym, this);
    m_add->setObjectName(u"emptyStateAddButton"_s);
    column->addWidget(m_add, 0, Qt::AlignHCenter);
    connect(m_add, &QAbstractButton::clicked, this, &JobListEmptyState::addRequested);
    auto* hint = centredLabel(PlatformWording::apply(u"または ⌘N"_s), VelmoraTheme::ui(12.5), ThemeColor::TextTertiary,
                              this);
    hint->setObjectName(u"emptyStateShortcut"_s);
    column->addWidget(hint);
    column->addStretch(1);
}

void JobListEmptyState::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The slot is a direct child, so its geometry is already in this painter's coordinates and the
    // icon follows wherever the layout moves it.
    SymbolProvider::paint(painter, QRectF(m_iconSlot->geometry()), u"clock"_sym, VelmoraTheme::textTertiary(this));
}

} // namespace velmora
