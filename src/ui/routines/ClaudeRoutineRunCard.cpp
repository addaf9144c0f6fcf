/*
 * Shows the verdicts and the final response of the model's resolved run, tearing down and
 * rebuilding all its widgets on each `refresh`. The override menu writes to the model through
 * `setGoalOverride` and does not redraw anything itself; the new verdict appears when the owner
 * calls `refresh` again. The model is held by reference and must outlive the card. Between calls
 * only the outer layout and the pointer to the current override button are kept.
 */
#include "ui/routines/ClaudeRoutineRunCard.h"

#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/kit/VelmoraToolButton.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/routines/ClaudeRoutineInspectorModel.h"
#include "ui/routines/RoutineHairline.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

VelmoraLabel* cardText(const QString& value, qreal size, ThemeColor role, const char* name,
                       FontWeight weight = FontWeight::Regular)
{
    auto* label = new VelmoraLabel(value, role);
    label->setFont(VelmoraTheme::ui(size, weight));
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Removes widgets that are direct items of the layout; those inside a nested layout would be left
// behind. The card therefore wraps its rows in container widgets such as `summary` and `loading`,
// whose children go with them.
void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget lives on until the event loop runs, so it is hidden now to keep it from
            // showing beside its replacement.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

// Fills the card at once, so it has content before the first outside call to `refresh`.
ClaudeRoutineRunCard::ClaudeRoutineRunCard(ClaudeRoutineInspectorModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    refresh();
}

// The two labels inside have the same object names in every metric; only the box's `name` tells
// the metrics apart.
QWidget* ClaudeRoutineRunCard::metric(const QString& label, const QString& value, ThemeColor role, const char* name)
{
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(cardText(label.toUpper(), 11, ThemeColor::TextTertiary, "metricLabel", FontWeight::Semibold));
    layout->addWidget(cardText(value, 14.5, role, "metricValue", FontWeight::Semibold));
    return box;
}

void ClaudeRoutineRunCard::refresh()
{
    // A verdict chosen from the keyboard rebuilds the card: the new button takes the focus over, which waits
    // on the card meanwhile rather than going on to the next control.
    const bool overrideFocused = m_overrideButton && m_overrideButton->hasFocus();
    if (overrideFocused) {
        // Has to come before `clear`, since Qt moves the focus on as soon as the focused widget is
        // hidden.
        setFocus(Qt::OtherFocusReason);
    }
    clear(m_layout);
    // The old button is about to be deleted. Clearing the pointer here also makes the early return
    // below leave `overrideButton` null.
    m_overrideButton = nullptr;
    if (!m_model.resolvedSessionID()) {
        m_layout->addWidget(
            cardText(QStringLiteral("判定できる実行がありません。"), 13, ThemeColor::TextTertiary, "runCardEmpty"));
        return;
    }
    // Taken once, so the three metrics and the response below all describe the same assessment.
    const ClaudeRoutineRunAssessment assessment = m_model.assessment();

    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("runSummary"));
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(metric(QStringLiteral("処理結果"), ClaudeRoutineInspectorModel::technicalLabel(assessment.technical),
                          ClaudeRoutineInspectorModel::technicalColor(assessment.technical), "technicalMetric"));
    row->addWidget(new RoutineHairline(Qt::Vertical, 31));
    row->addWidget(metric(QStringLiteral("目的達成"), goalOutcomeLabel(assessment.goal),
                          ClaudeRoutineInspectorModel::goalColor(assessment.goal), "goalMetric"));
    row->addWidget(new RoutineHairline(Qt::Vertical, 31));
    // Zero errors give "0件" in the secondary colour; from one upwards, as in "3件", the value turns
    // to the warning colour.
    row->addWidget(metric(QStringLiteral("ツールエラー"), QString::number(assessment.toolErrorCount) + QStringLiteral("件"),
                          assessment.toolErrorCount >= 1 ? ThemeColor::Warn : ThemeColor::TextSecondary,
                          "toolErrorMetric"));
    row->addStretch(1);

    m_overrideButton = new VelmoraToolButton;
    m_overrideButton->setObjectName(QStringLiteral("goalOverrideButton"));
    m_overrideButton->setText(QStringLiteral("判定を変更"));
    m_overrideButton->setFont(VelmoraTheme::ui(12.5, FontWeight::Medium));
    m_overrideButton->setIcon(QIcon(QPixmap::fromImage(SymbolProvider::render(
        QStringLiteral("slider.horizontal.3"), 14, VelmoraTheme::textSecondary(this), devicePixelRatioF()))));
    m_overrideButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_overrideButton->setAutoRaise(true);
    // A click anywhere on the button opens the menu, as the button has no action of its own.
    m_overrideButton->setPopupMode(QToolButton::InstantPopup);
    // `setMenu` does not take ownership, so the button is made the parent and the menu is deleted
    // with it at the next rebuild.
    auto* menu = new QMenu(m_overrideButton);
    menu->setObjectName(QStringLiteral("goalOverrideMenu"));
    ClaudeRoutineInspectorModel* model = &m_model;
    // The session is the one resolved when the entry is chosen; the model reads it then.
    menu->addAction(QStringLiteral("達成"), this, [model] { model->setGoalOverride(ClaudeGoalOutcome::Met); });
    menu->addAction(QStringLiteral("未達"), this, [model] { model->setGoalOverride(ClaudeGoalOutcome::NotMet); });
    // An empty optional takes the override away instead of setting a third verdict.
    menu->addAction(QStringLiteral("自動判定に戻す"), this, [model] { model->setGoalOverride(std::nullopt); });
    m_overrideButton->setMenu(menu);
    row->addWidget(m_overrideButton);
    m_layout->addWidget(summary);
    // The second test leaves the focus alone if the card does not hold it at this point.
    if (overrideFocused && hasFocus()) {
        // A widget added to the layout of a visible parent is otherwise shown only later, from the
        // event loop, and a button that is still hidden cannot take the focus right away.
        summary->setVisible(isVisible());
        m_overrideButton->setFocus(Qt::OtherFocusReason);
    }
    m_layout->addWidget(new RoutineHairline);

    // Folds two absences into one: no result at all, and a result without a response.
    const std::optional<QString> response = assessment.result ? assessment.result->response : std::nullopt;
    // The order of the tests decides which single line appears. Loading comes first, so a response
    // already at hand gives way to the busy line while events are being fetched.
    if (m_model.isLoading()) {
        auto* loading = new QWidget;
        loading->setObjectName(QStringLiteral("runLoading"));
        auto* line = new QHBoxLayout(loading);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* spinner = new QProgressBar;
        spinner->setRange(0, 0); // busy
        spinner->setTextVisible(false);
        spinner->setFixedSize(16, 16);
        line->addWidget(spinner);
        line->addWidget(cardText(QStringLiteral("ログを取得中…"), 13, ThemeColor::TextSecondary, "runText"));
        line->addStretch(1);
        m_layout->addWidget(loading);
    } else if (response && !response->isEmpty()) {
        VelmoraLabel* body = cardText(*response, 14, ThemeColor::TextPrimary, "runText");
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_layout->addWidget(body);
    } else if (m_model.events().isEmpty()) {
        m_layout->addWidget(
            cardText(QStringLiteral("この実行のログを取得できていません。"), 13, ThemeColor::TextTertiary, "runText"));
    } else {
        // Reached when there are events but the response is absent or an empty string.
        m_layout->addWidget(
            cardText(QStringLiteral("最終応答の本文はありません。"), 13, ThemeColor::TextTertiary, "runText"));
    }
}

} // namespace velmora
