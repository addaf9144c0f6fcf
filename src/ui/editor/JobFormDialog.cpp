/*
 * Lets the user create or edit a job in a modal sheet whose state lives in JobFormModel. Input
 * handlers pass edits to the model, its changed signal runs refresh(), and refresh() writes the
 * model's values back to the widgets. The builders must run before the first refresh(), which uses
 * their widgets without null checks. Cancel, Escape and the window's close ask the model to
 * dismiss, and the dialog ends when the model emits finished.
 */
#include "ui/editor/JobFormDialog.h"

#include "core/text/PlatformWording.h"
#include "ui/editor/EditorButton.h"
#include "ui/editor/FormBox.h"
#include "ui/editor/JobFormModel.h"
#include "ui/editor/JobKindCard.h"
#include "ui/editor/NextRunsGrid.h"
#include "ui/kit/ScrollFocus.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraElidedLabel.h"
#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/kit/VelmoraToolButton.h"
#include "ui/kit/WorkFocus.h"
#include "ui/prompt/Prompter.h"
#include "ui/tray/PopoverSwitch.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

/** A small symbol in a colour role, painted at its designed size. */
class SymbolIcon : public QWidget
{
public:
    SymbolIcon(qreal size, FontWeight weight, QWidget* parent)
        : QWidget(parent)
        , m_size(size)
        , m_weight(weight)
    {
        // Rounded up so that a fractional box isn't clipped: 14.2 gives a widget 15 px wide and
        // high.
        const int side = int(std::ceil(SymbolProvider::boxSize(size)));
        setFixedSize(side, side);
    }

    void set(const QString& symbol, ThemeColor role)
    {
        // refresh() calls this on each model change, so an unchanged symbol and role skip the
        // repaint.
        if (symbol == m_symbol && role == m_role) {
            return;
        }
        m_symbol = symbol;
        m_role = role;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_symbol.isEmpty()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolProvider::paint(painter, rect(), m_symbol, VelmoraTheme::color(m_role, this), m_weight);
    }

private:
    qreal m_size;
    FontWeight m_weight;
    QString m_symbol;
    ThemeColor m_role = ThemeColor::TextSecondary;
};

/** A label that shows its text on one line, cut in the middle when it does not fit. */
class MiddleElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

    void setFullText(const QString& text, ThemeColor role)
    {
        // The uncut text is kept apart because QLabel holds just the shortened form. Shortening
        // starts from m_full again after a resize, so a wider label shows the lost characters.
        m_full = text;
        m_role = role;
        updateText();
        // A change of role alone can leave the shown string as it was, in which case setText()
        // need not repaint.
        update();
    }
    const QString& fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        updateText();
    }
    void paintEvent(QPaintEvent* event) override
    {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, VelmoraTheme::color(m_role, this));
        // setPalette() causes another repaint, so it is called only when the colour differs.
        // Without this test, painting would keep triggering itself.
        if (p != palette()) {
            setPalette(p);
        }
        QLabel::paintEvent(event);
    }

private:
    void updateText() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width())); }

    QString m_full;
    ThemeColor m_role = ThemeColor::TextTertiary;
};

// Creates a themed label with its font. The object name is optional; a null name leaves it unset.
VelmoraLabel* label(const QString& text, qreal size, FontWeight weight, ThemeColor role, QWidget* parent,
                    const char* name = nullptr)
{
    auto* l = new VelmoraLabel(text, role, parent);
    l->setFont(VelmoraTheme::ui(size, weight));
    if (name) {
        l->setObjectName(QString::fromLatin1(name));
    }
    return l;
}

VelmoraLabel* fieldLabel(const QString& text, QWidget* parent)
{
    return label(text, 14, FontWeight::Semibold, ThemeColor::TextPrimary, parent);
}

// A square-cornered FormBox 1 px high, so the line's colour follows the theme whenever it is
// painted.
QWidget* divider(QWidget* parent)
{
    auto* line = new FormBox(ThemeColor::Border, std::nullopt, 0, parent);
    line->setFixedHeight(1);
    return line;
}

QLineEdit* plainLineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFrame(false);
    // The surrounding FormBox draws the focus ring, so the frame and the native macOS ring are
    // turned off to avoid a second one.
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit->setStyleSheet(u"QLineEdit { background: transparent; border: none; }"_s);
    return edit;
}

QPlainTextEdit* plainTextEdit(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessibleName);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(VelmoraTheme::mono(14.5));
    // Tab moves on to the next field instead of typing a tab character, which keeps the form
    // usable from the keyboard.
    edit->setTabChangesFocus(true);
    // With the viewport unfilled and the style transparent, the fill of the FormBox behind shows
    // through.
    edit->viewport()->setAutoFillBackground(false);
    edit->setStyleSheet(u"QPlainTextEdit { background: transparent; border: none; }"_s);
    edit->setFixedHeight(96);
    return edit;
}

// Creating the layout with the widget as parent also installs it there, so call this or row() once
// for a given widget. Margins default to zero in place of the style's own.
QVBoxLayout* column(QWidget* widget, int spacing, QMargins margins = {})
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(QWidget* widget, int spacing, QMargins margins = {})
{
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

EditorButton::Look symbolLook(const QString& symbol, qreal size, FontWeight weight)
{
    EditorButton::Look look;
    look.symbol = symbol;
    look.symbolSize = size;
    look.symbolWeight = weight;
    look.fixedSize = QSize(22, 22);
    return look;
}

EditorButton::Look textLook(ThemeColor role, bool chip)
{
    EditorButton::Look look;
    look.role = role;
    look.padding = QMargins(12, 6, 12, 6);
    look.chip = chip;
    return look;
}

// Typing reaches the model, whose change signal leads back here with the same text. Setting it
// again would move the cursor to the end, so equal text is left alone. When the model holds
// something different, the text is replaced and the cursor does move.
void setTextKeepingCursor(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text) {
        const QSignalBlocker blocker(edit);
        edit->setText(text);
    }
}

void setPlainTextKeepingCursor(QPlainTextEdit* edit, const QString& text)
{
    if (edit->toPlainText() != text) {
        // Needed here because setPlainText() emits textChanged, which is connected to the model's
        // setter. Unblocked, a refresh would call back into the model that started it.
        const QSignalBlocker blocker(edit);
        edit->setPlainText(text);
    }
}

} // namespace

// The model is created first, since the builders read its title, symbol and button text. It is a
// child of the dialog and is destroyed with it. The change signals are connected after the widgets
// exist.
JobFormDialog::JobFormDialog(JobStore& store, ToastCenter& toasts, Prompter& prompter, const Clock& clock,
                             std::optional<CronJob> job, QWidget* parent)
    : QDialog(parent)
    , m_model(new JobFormModel(store, toasts, clock, std::move(job), this))
    , m_prompter(prompter)
{
    setObjectName(u"jobFormDialog"_s);
    setWindowTitle(m_model->title());
    setWindowModality(Qt::WindowModal);
    setFixedWidth(648);
    setMinimumHeight(560);
    // A provisional size; the first show replaces the height with one that fits the screen and the
    // form's rows.
    resize(648, 736);

    auto* sheet = column(this, 0);
    sheet->addWidget(buildHeader());
    sheet->addWidget(divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"formScrollArea"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A permanent scroll bar keeps the viewport's width constant, so opening a section doesn't
    // make the wrapped text reflow.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollFocus::follow(*m_scroll);
    auto* content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* sections = column(content, 22, QMargins(24, 24, 24, 24));
    sections->addWidget(buildKindSection());
    sections->addWidget(buildNameSection());
    sections->addWidget(buildPromptOrCommandSection());
    sections->addWidget(buildScheduleSection());
    sections->addWidget(buildNextRunsSection());
    sections->addWidget(buildPermissionSection());
    sections->addWidget(buildWorkingDirSection());
    // Takes the spare height when the sheet is taller than the form, so the sections stay together
    // at the top.
    sections->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turns it on; the sheet paints its own background
    sheet->addWidget(m_scroll, 1);

    // The banner and the footer lie outside the scroll area, so an error and the buttons stay in
    // view at any scroll position.
    sheet->addWidget(buildBanner());
    sheet->addWidget(divider(this));
    sheet->addWidget(buildFooter());

    connect(m_model, &JobFormModel::changed, this, &JobFormDialog::refresh);
    connect(m_model, &JobFormModel::discardConfirmationRequested, this, &JobFormDialog::askToDiscard);
    connect(m_model, &JobFormModel::permissionConfirmationRequested, this, &JobFormDialog::askForPermission);
    // done() is called directly because reject() is overridden to ask the model again and wouldn't
    // close the dialog.
    connect(m_model, &JobFormModel::finished, this, [this](bool saved) { done(saved ? Accepted : Rejected); });
    applyInputColors();
    refresh();
}

JobFormDialog::~JobFormDialog() = default;

QWidget* JobFormDialog::buildHeader()
{
    auto* header = new QWidget(this);
    auto* layout = row(header, 14, QMargins(24, 24, 24, 24));
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(new VelmoraHeaderIcon(m_model->headerSymbol(), header), 0, Qt::AlignTop);
    auto* titles = new QWidget(header);
    auto* texts = column(titles, 2);
    texts->addWidget(label(m_model->title(), 17, FontWeight::Semibold, ThemeColor::TextPrimary, titles, "titleLabel"));
    texts->addWidget(
        label(m_model->subtitle(), 14, FontWeight::Regular, ThemeColor::TextTertiary, titles, "subtitleLabel"));
    layout->addWidget(titles, 0, Qt::AlignTop);
    layout->addStretch(1);
    m_closeButton = new VelmoraCloseButton(header);
    connect(m_closeButton, &QAbstractButton::clicked, m_model, &JobFormModel::requestDismiss);
    layout->addWidget(m_closeButton, 0, Qt::AlignTop);
    return header;
}

QWidget* JobFormDialog::buildKindSection()
{
    auto* section = new QWidget(this);
    auto* layout = column(section, 10);
    layout->addWidget(fieldLabel(u"種類"_s, section));
    auto* cards = new QWidget(section);
    auto* cardRow = row(cards, 8);
    // A click only reports the type. The highlighted card is set by refresh() from the model's job
    // type, so the cards can't disagree with the model about which one is selected.
    for (CronJob::JobType type : allJobTypes()) {
        auto* card = new JobKindCard(type, cards);
        card->setObjectName(u"kindCard_"_s + toString(type));
        connect(card, &QAbstractButton::clicked, m_model, [this, type] { m_model->selectJobType(type); });
        cardRow->addWidget(card, 1);
        m_kindCards.append(card);
    }
    layout->addWidget(cards);
    return section;
}

QWidget* JobFormDialog::buildNameSection()
{
    auto* section = new QWidget(this);
    auto* layout = column(section, 10);
    layout->addWidget(fieldLabel(u"名前"_s, section));
    m_nameBox = new FormBox(ThemeColor::Surface, ThemeColor::ControlBorder, 12, section);
    m_nameBox->setMarksFocus(true);
    m_nameBox->setObjectName(u"nameBox"_s);
    m_nameEdit = plainLineEdit(m_nameBox, "nameLineEdit");
    m_nameEdit->setPlaceholderText(u"weekly-digest-claude"_s);
    m_nameEdit->setAccessibleName(u"ジョブ名"_s);
    m_nameEdit->setFont(VelmoraTheme::ui(15));
    // The filter lets eventFilter() tell the model when focus leaves this field.
    m_nameEdit->installEventFilter(this);
    row(m_nameBox, 0, QMargins(14, 12, 14, 12))->addWidget(m_nameEdit);
    // textEdited is emitted for the user's edits and not for setText(), so values written by
    // refresh() don't come back as input.
    connect(m_nameEdit, &QLineEdit::textEdited, m_model, &JobFormModel::setName);
    layout->addWidget(m_nameBox);
    m_nameError = label(u"名前を入力してください"_s, 13, FontWeight::Regular, ThemeColor::Danger, section,
                        "nameErrorLabel");
    layout->addWidget(m_nameError);
    return section;
}

// Builds both editors up front; refresh() shows one of them according to the job type. The heading
// starts empty because its text depends on that type too. Each editor has its own string in the
// model, so what is typed into one is not written to the other.
QWidget* JobFormDialog::buildPromptOrCommandSection()
{
    auto* section = new QWidget(this);
    auto* layout = column(section, 10);
    m_promptOrCommandLabel = fieldLabel(QString(), section);
    layout->addWidget(m_promptOrCommandLabel);
    m_promptNote = label(QString(), 13, FontWeight::Regular, ThemeColor::TextTertiary, section, "promptNoteLabel");
    m_promptNote->setWordWrap(true);
    layout->addWidget(m_promptNote);

    m_promptBox = new FormBox(ThemeColor::Surface, ThemeColor::ControlBorder, 12, section);
    m_promptBox->setMarksFocus(true);
    m_promptEdit = plainTextEdit(m_promptBox, "promptTextEdit", u"プロンプト"_s);
    column(m_promptBox, 0, QMargins(10, 10, 10, 10))->addWidget(m_promptEdit);
    // QPlainTextEdit has no signal for user edits alone. textChanged also fires for program
    // changes, which is why refresh() writes through setPlainTextKeepingCursor().
    connect(m_promptEdit, &QPlainTextEdit::textChanged, m_model,
            [this] { m_model->setPrompt(m_promptEdit->toPlainText()); });
    layout->addWidget(m_promptBox);

    m_commandBox = new FormBox(ThemeColor::Surface, ThemeColor::ControlBorder, 12, section);
    m_commandBox->setMarksFocus(true);
    m_commandEdit = plainTextEdit(m_commandBox, "commandTextEdit", u"シェルコマンド"_s);
    column(m_commandBox, 0, QMargins(10, 10, 10, 10))->addWidget(m_commandEdit);
    connect(m_commandEdit, &QPlainTextEdit::textChanged, m_model,
            [this] { m_model->setCommand(m_commandEdit->toPlainText()); });
    layout->addWidget(m_commandBox);
    return section;
}

// Offers several ways into one schedule: the text field, the Cron field, the preset chips and the
// button that opens the Cron field. They all report to the model, and refreshSchedule() then
// updates both fields, the readout and the feedback line together.
QWidget* JobFormDialog::buildScheduleSection()
{
    auto* section = new QWidget(this);
    auto* layout = column(section, 10);

    auto* header = new QWidget(section);
    auto* headerRow = row(header, 10);
    headerRow->addWidget(fieldLabel(u"スケジュール"_s, header), 0, Qt::AlignBaseline);
    auto* note = label(u"実行間隔を英語で入力できます。Cron式は「詳細設定」から入力します。"_s, 13,
                       FontWeight::Regular, ThemeColor::TextTertiary, header);
    headerRow->addWidget(note, 1, Qt::AlignBaseline);
    layout->addWidget(header);

    m_scheduleBox = new FormBox(ThemeColor::Surface, ThemeColor::ControlBorder, 12, section);
    m_scheduleBox->setMarksFocus(true);
    m_scheduleBox->setObjectName(u"scheduleBox"_s);
    auto* boxColumn = column(m_scheduleBox, 10, QMargins(14, 12, 14, 12));
    auto* inputRow = new QWidget(m_scheduleBox);
    auto* inputLayout = row(inputRow, 12);
    m_scheduleEdit = plainLineEdit(inputRow, "scheduleLineEdit");
    m_scheduleEdit->setPlaceholderText(u"平日 9:00"_s);
    m_scheduleEdit->setAccessibleName(u"英語でスケジュールを入力"_s);
    m_scheduleEdit->setToolTip(
        u"入力例：'9am'、'14:30'、'every 30 minutes'、'every Monday at 9am'、'weekdays at noon'。5項目のCron式 '0 9 * * 1-5' も入力できます。"_s
            .toHtmlEscaped());
    m_scheduleEdit->setFont(VelmoraTheme::ui(15));
    connect(m_scheduleEdit, &QLineEdit::textEdited, m_model, &JobFormModel::setScheduleInput);
    inputLayout->addWidget(m_scheduleEdit, 1);
    auto* rule = new FormBox(ThemeColor::Border, std::nullopt, 0, inputRow);
    rule->setFixedSize(1, 22);
    inputLayout->addWidget(rule);
    // refreshSchedule() casts m_cronReadout back to this class, so the widget stored there must
    // remain a MiddleElidedLabel.
    auto* readout = new MiddleElidedLabel(inputRow);
    readout->setObjectName(u"cronReadoutLabel"_s);
    // The readout repeats what the user typed, so plain text keeps characters such as "<" from
    // being read as markup.
    readout->setTextFormat(Qt::PlainText);
    readout->setFont(VelmoraTheme::mono(14, FontWeight::Medium));
    // A fixed width stops the input field from changing size as the expression grows. A longer one
    // is cut in the middle and shown whole in the tooltip.
    readout->setFixedWidth(158);
    readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readout->setAccessibleName(u"生成されたCron式"_s);
    m_cronReadout = readout;
    inputLayout->addWidget(readout);
    m_cronToggle = new EditorButton(QString(), symbolLook(u"chevron.down"_s, 11, FontWeight::Semibold), inputRow);
    m_cronToggle->setObjectName(u"cronEditorToggleButton"_s);
    connect(m_cronToggle, &QAbstractButton::clicked, m_model, &JobFormModel::toggleCronEditor);
    inputLayout->addWidget(m_cronToggle);
    boxColumn->addWidget(inputRow);

    m_cronEditorRow = new QWidget(m_scheduleBox);
    auto* editorLayout = row(m_cronEditorRow, 10, QMargins(0, 2, 0, 0));
    auto* caption = label(u"CRON"_s, 11, FontWeight::Semibold, ThemeColor::TextTertiary, m_cronEditorRow);
    // The font is copied after label() has set it, so just the letter spacing changes.
    QFont captionFont = caption->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    caption->setFont(captionFont);
    caption->setFixedWidth(53);
    editorLayout->addWidget(caption);
    m_cronEdit = plainLineEdit(m_cronEditorRow, "cronLineEdit");
    m_cronEdit->setPlaceholderText(u"0 9 * * 1-5"_s);
    m_cronEdit->setAccessibleName(u"Cron式"_s);
    m_cronEdit->setToolTip(
        u"Cron式：分 時 日 月 曜日。ここを編集すると、自動生成されたスケジュールを上書きします。"_s.toHtmlEscaped());
    m_cronEdit->setFont(VelmoraTheme::mono(14.5, FontWeight::Medium));
    connect(m_cronEdit, &QLineEdit::textEdited, m_model, &JobFormModel::setCronInput);
    editorLayout->addWidget(m_cronEdit, 1);
    boxColumn->addWidget(m_cronEditorRow);
    layout->addWidget(m_scheduleBox);

    auto* feedback = new QWidget(section);
    feedback->setObjectName(u"scheduleFeedbackRow"_s);
    // The height is reserved even without a message, so the chips below don't jump as feedback
    // comes and goes.
    feedback->setFixedHeight(19);
    auto* feedbackRow = row(feedback, 4);
    // refreshSchedule() casts m_feedbackIcon back to SymbolIcon, so the type has to stay the same.
    auto* icon = new SymbolIcon(12, FontWeight::Semibold, feedback);
    m_feedbackIcon = icon;
    feedbackRow->addWidget(icon);
    // One line: a message longer than the form is cut with "…" and kept whole in the tooltip.
    m_feedbackText = new VelmoraElidedLabel(QString(), ThemeColor::SuccessDark, feedback);
    m_feedbackText->setObjectName(u"scheduleFeedbackLabel"_s);
    m_feedbackText->setFont(VelmoraTheme::ui(13));
    feedbackRow->addWidget(m_feedbackText, 1);
    layout->addWidget(feedback);

    auto* presets = new QWidget(section);
    auto* presetRow = row(presets, 7);
    const EditorButton::Look chip = textLook(ThemeColor::TextSecondary, true);
    for (const NLSchedule::Preset& preset : NLSchedule::presets()) {
        auto* button = new EditorButton(preset.label, chip, presets);
        button->setObjectName(u"presetChip"_s);
        // The preset is captured by value, because the loop's reference ends long before a click.
        connect(button, &QAbstractButton::clicked, m_model, [this, preset] { m_model->applyPreset(preset); });
        presetRow->addWidget(button);
        m_presetChips.append(button);
    }
    auto* advanced = new EditorButton(u"詳細設定"_s, textLook(ThemeColor::TextTertiary, false),
                                      presets);
    advanced->setObjectName(u"advancedButton"_s);
    // This button calls openCronEditor(), whereas the chevron calls toggleCronEditor() and can
    // close the row as well.
    connect(advanced, &QAbstractButton::clicked, m_model, &JobFormModel::openCronEditor);
    presetRow->addWidget(advanced);
    presetRow->addStretch(1);
    layout->addWidget(presets);
    return section;
}

// The list's open state belongs to the model. A click sends the opposite of the current value, and
// refreshNextRuns() then turns the arrow and shows or hides the list. The button itself isn't
// checkable, so it keeps no second copy of that state.
QWidget* JobFormDialog::buildNextRunsSection()
{
    auto* section = new QWidget(this);
    auto* layout = column(section, 10);
    m_disclosure = new VelmoraToolButton(section);
    m_disclosure->setObjectName(u"upcomingRunsDisclosure"_s);
    m_disclosure->setText(u"次の10回を確認"_s);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setFont(VelmoraTheme::ui(14, FontWeight::Medium));
    m_disclosure->setCursor(Qt::PointingHandCursor);
    connect(m_disclosure, &QToolButton::clicked, m_model,
            [this] { m_model->setShowUpcomingRuns(!m_model->showUpcomingRuns()); });
    layout->addWidget(m_disclosure, 0, Qt::AlignLeft);

    m_nextRuns = new QWidget(section);
    auto* runsColumn = column(m_nextRuns, 10);
    auto* header = new QWidget(m_nextRuns);
    auto* headerRow = row(header, 7);
    auto* title = label(u"次の10回"_s, 12, FontWeight::Semibold, ThemeColor::TextTertiary, header);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    title->setFont(titleFont);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    m_nextRunsSchedule = new VelmoraLabel(QString(), ThemeColor::TextTertiary, header);
    m_nextRunsSchedule->setObjectName(u"upcomingScheduleLabel"_s);
    m_nextRunsSchedule->setFont(VelmoraTheme::mono(12));
    headerRow->addWidget(m_nextRunsSchedule);
    runsColumn->addWidget(header);

    // The box holds both the dash and the grid. refreshNextRuns() shows exactly one of them,
    // depending on whether there are runs to list.
    auto* box = new FormBox(ThemeColor::Surface, ThemeColor::Border, 12, m_nextRuns);
    auto* boxColumn = column(box, 0, QMargins(10, 10, 10, 10));
    m_nextRunsEmpty = new VelmoraLabel(u"—"_s, ThemeColor::TextTertiary, box);
    m_nextRunsEmpty->setObjectName(u"upcomingEmptyLabel"_s);
    m_nextRunsEmpty->setFont(VelmoraTheme::mono(13));
    boxColumn->addWidget(m_nextRunsEmpty);
    m_nextRunsGrid = new NextRunsGrid(box);
    m_nextRunsGrid->setObjectName(u"upcomingRunsGrid"_s);
    boxColumn->addWidget(m_nextRunsGrid);
    runsColumn->addWidget(box);
    layout->addWidget(m_nextRuns);
    return section;
}

QWidget* JobFormDialog::buildPermissionSection()
{
    auto* section = new QWidget(this);
    auto* layout = column(section, 10);
    layout->addWidget(fieldLabel(u"実行権限"_s, section));
    m_permissionBox = new FormBox(ThemeColor::SurfaceMuted, ThemeColor::Border, 12, section);
    m_permissionBox->setObjectName(u"permissionBox"_s);
    // The constructor takes a role at full opacity, so the paler fill has to be set afterwards.
    m_permissionBox->setFill(ThemeColor::SurfaceMuted, 0.55);
    auto* boxRow = row(m_permissionBox, 12, QMargins(14, 14, 14, 14));
    auto* texts = new QWidget(m_permissionBox);
    auto* textColumn = column(texts, 3);
    m_permissionLabel = label(QString(), 14.5, FontWeight::Semibold, ThemeColor::TextPrimary, texts, "permissionLabel");
    m_permissionDescription = label(QString(), 13, FontWeight::Regular, ThemeColor::TextTertiary, texts,
                                    "permissionDescriptionLabel");
    m_permissionDescription->setWordWrap(true);
    textColumn->addWidget(m_permissionLabel);
    textColumn->addWidget(m_permissionDescription);
    boxRow->addWidget(texts, 1);
    m_permissionSwitch = new PopoverSwitch(m_permissionBox);
    m_permissionSwitch->setObjectName(u"permissionSwitch"_s);
    // The click asks the model for the opposite of what the switch shows. refresh() sets the
    // switch from the model's execution permission, so while a confirmation is pending it goes on
    // showing the permission the model holds.
    connect(m_permissionSwitch, &QAbstractButton::clicked, m_model,
            [this] { m_model->setPermissionSwitch(!m_permissionSwitch->isOn()); });
    boxRow->addWidget(m_permissionSwitch, 0, Qt::AlignVCenter);
    layout->addWidget(m_permissionBox);
    return section;
}

// The holder contains the add button and the folder section in one place without spacing;
// refresh() shows one and hides the other.
QWidget* JobFormDialog::buildWorkingDirSection()
{
    auto* holder = new QWidget(this);
    auto* layout = column(holder, 0);
    EditorButton::Look addLook;
    addLook.symbol = u"plus"_s;
    m_addFolderButton = new EditorButton(u"作業フォルダを追加"_s, addLook, holder);
    m_addFolderButton->setObjectName(u"addFolderButton"_s);
    // Expanding makes the button wider than its content, and EditorButton then draws the symbol
    // and title from the left edge instead of centring them.
    m_addFolderButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_addFolderButton, &QAbstractButton::clicked, m_model, &JobFormModel::openWorkingDirSection);
    layout->addWidget(m_addFolderButton);

    m_folderSection = new QWidget(holder);
    auto* section = column(m_folderSection, 10);
    section->addWidget(fieldLabel(u"作業フォルダ"_s, m_folderSection));
    m_folderBox = new FormBox(ThemeColor::Surface, ThemeColor::ControlBorder, 12, m_folderSection);
    m_folderBox->setMarksFocus(true);
    m_folderBox->setObjectName(u"folderBox"_s);
    auto* boxRow = row(m_folderBox, 10, QMargins(14, 12, 14, 12));
    m_folderEdit = plainLineEdit(m_folderBox, "folderLineEdit");
    m_folderEdit->setPlaceholderText(u"既定：ホーム（~）"_s);
    m_folderEdit->setAccessibleName(u"作業フォルダのパス"_s);
    m_folderEdit->setFont(VelmoraTheme::mono(14.5));
    connect(m_folderEdit, &QLineEdit::textEdited, m_model, &JobFormModel::setWorkingDirectory);
    boxRow->addWidget(m_folderEdit, 1);
    auto* choose = new EditorButton(QString(), symbolLook(u"folder"_s, 13, FontWeight::Medium), m_folderBox);
    choose->setObjectName(u"chooseFolderButton"_s);
    connect(choose, &QAbstractButton::clicked, this, &JobFormDialog::chooseFolder);
    boxRow->addWidget(choose);
    section->addWidget(m_folderBox);
    m_folderError = label(QString(), 13, FontWeight::Regular, ThemeColor::Danger, m_folderSection, "folderErrorLabel");
    m_folderError->setWordWrap(true);
    section->addWidget(m_folderError);
    layout->addWidget(m_folderSection);
    return holder;
}

QWidget* JobFormDialog::buildBanner()
{
    m_banner = new QWidget(this);
    m_banner->setObjectName(u"errorBanner"_s);
    auto* layout = row(m_banner, 7, QMargins(24, 0, 24, 7));
    // Equal stretches on both sides keep the icon and the message centred together.
    layout->addStretch(1);
    auto* icon = new SymbolIcon(12, FontWeight::Semibold, m_banner);
    icon->set(u"exclamationmark.triangle.fill"_s, ThemeColor::Danger);
    layout->addWidget(icon);
    m_bannerText = label(QString(), 13, FontWeight::Regular, ThemeColor::Danger, m_banner, "errorBannerLabel");
    m_bannerText->setWordWrap(true);
    layout->addWidget(m_bannerText);
    layout->addStretch(1);
    return m_banner;
}

QWidget* JobFormDialog::buildFooter()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(u"footer"_s);
    auto* layout = row(footer, 10, QMargins(19, 14, 19, 14));
    // The first failing rule or the key hint takes the room the buttons leave.
    auto* status = new QWidget(footer);
    auto* statusRow = row(status, 0);
    m_validationText = label(QString(), 13, FontWeight::Regular, ThemeColor::Warn, status, "validationLabel");
    m_validationText->setWordWrap(true);
    statusRow->addWidget(m_validationText, 1);

    m_saveHint = new QWidget(status);
    auto* hint = row(m_saveHint, 4);
    auto* keyCap = new FormBox(ThemeColor::SurfaceMuted, std::nullopt, 4, m_saveHint);
    auto* keyText = new VelmoraLabel(PlatformWording::apply(u"⌘ ⏎"_s), ThemeColor::TextSecondary, keyCap);
    keyText->setObjectName(u"saveKeyLabel"_s);
    keyText->setFont(VelmoraTheme::mono(12, FontWeight::Medium));
    row(keyCap, 0, QMargins(6, 2, 6, 2))->addWidget(keyText);
    hint->addWidget(keyCap);
    hint->addWidget(label(u"で保存"_s, 12.5, FontWeight::Regular, ThemeColor::TextTertiary, m_saveHint));
    hint->addStretch(1);
    statusRow->addWidget(m_saveHint, 1);
    layout->addWidget(status, 1);

    m_cancelButton = new VelmoraSecondaryButton(u"キャンセル"_s, QString(), footer);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    connect(m_cancelButton, &QAbstractButton::clicked, m_model, &JobFormModel::requestDismiss);
    layout->addWidget(m_cancelButton);
    m_saveButton = new VelmoraPrimaryButton(m_model->saveButtonTitle(), QString(), footer);
    m_saveButton->setObjectName(u"saveButton"_s);
    // The button owns Ctrl+Return, so the key does nothing while it is disabled; keypad Enter joins it.
    m_saveButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_keypadSave = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)), this);
    connect(m_keypadSave, &QShortcut::activated, m_saveButton, [this] {
        // This shortcut belongs to the dialog, so disabling the button doesn't disable it and the
        // state must be tested here. animateClick() emits clicked like a mouse press, so saving
        // still goes through the one connection below.
        if (m_saveButton->isEnabled()) {
            m_saveButton->animateClick();
        }
    });
    connect(m_saveButton, &QAbstractButton::clicked, m_model, &JobFormModel::save);
    // refresh() casts the button's effect to this class without a check, so it must stay
    // installed. The button owns it.
    m_saveButton->setGraphicsEffect(new QGraphicsOpacityEffect(m_saveButton));
    layout->addWidget(m_saveButton);
    return footer;
}

// Writes the model's whole state into the widgets. It runs on each changed signal, including those
// caused by typing, so the writes to text fields must leave equal text untouched and must not feed
// edits back to the model.
void JobFormDialog::refresh()
{
    const JobFormModel& model = *m_model;
    for (JobKindCard* card : std::as_const(m_kindCards)) {
        card->setSelected(card->type() == model.jobType());
    }

    setTextKeepingCursor(m_nameEdit, model.name());
    m_nameBox->setOutline(model.showsNameError() ? ThemeColor::Danger : ThemeColor::ControlBorder);
    m_nameError->setVisible(model.showsNameError());

    const bool prompted = isPrompt(model.jobType());
    m_promptOrCommandLabel->setText(prompted ? u"プロンプト"_s : u"コマンド"_s);
    m_promptNote->setText(model.promptNote());
    m_promptNote->setVisible(prompted);
    m_promptBox->setVisible(prompted);
    m_commandBox->setVisible(!prompted);
    setPlainTextKeepingCursor(m_promptEdit, model.prompt());
    setPlainTextKeepingCursor(m_commandEdit, model.command());

    refreshSchedule();
    refreshNextRuns();

    m_permissionLabel->setText(model.permissionLabel());
    m_permissionDescription->setText(model.permissionDescription());
    m_permissionDescription->setRole(model.permissionDescriptionColor());
    m_permissionSwitch->setOn(model.executionPermission() == CronJob::ExecutionPermission::Unrestricted);
    m_permissionSwitch->setAccessibleName(model.permissionLabel());
    if (model.permissionNeedsAttention()) {
        m_permissionBox->setOutline(ThemeColor::Warn, 0.7);
    } else {
        // Leaving out the opacity restores the default of 1.0, which undoes the 0.7 of the warning
        // outline.
        m_permissionBox->setOutline(ThemeColor::Border);
    }

    // A stored path opens the section by itself: with showWorkingDir() false and a directory set,
    // the field is still shown. With an empty path, it appears only after the user asks for it.
    const bool folderShown = model.showWorkingDir() || !model.workingDirectory().isEmpty();
    m_folderSection->setVisible(folderShown);
    // The folder's field takes the button's place, and its focus with it.
    WorkFocus::set(*m_addFolderButton, !folderShown, true, m_folderEdit);
    setTextKeepingCursor(m_folderEdit, model.workingDirectory());
    m_folderBox->setOutline(model.workingDirError() ? ThemeColor::Danger : ThemeColor::ControlBorder);
    m_folderError->setText(model.workingDirError().value_or(QString()));
    m_folderError->setVisible(model.workingDirError().has_value());

    m_banner->setVisible(model.errorMessage().has_value());
    m_bannerText->setText(model.errorMessage().value_or(QString()));

    // One optional drives the whole footer. With a message, its text replaces the key hint and the
    // save button is disabled at 0.4 opacity; without one, the hint returns and the button is
    // enabled at full opacity.
    const std::optional<QString> message = model.validationMessage();
    m_validationText->setText(message.value_or(QString()));
    m_validationText->setVisible(message.has_value());
    m_saveHint->setVisible(!message);
    m_saveButton->setEnabled(!message);
    static_cast<QGraphicsOpacityEffect*>(m_saveButton->graphicsEffect())->setOpacity(message ? 0.4 : 1.0);
}

void JobFormDialog::refreshSchedule()
{
    const JobFormModel& model = *m_model;
    // Both fields are written even when the change came from one of them. The one being typed in
    // normally equals the model's text already and keeps its cursor, while the other follows.
    setTextKeepingCursor(m_scheduleEdit, model.scheduleInput());
    setTextKeepingCursor(m_cronEdit, model.cronInput());
    m_scheduleBox->setOutline(model.scheduleError() ? ThemeColor::Danger : ThemeColor::ControlBorder);
    static_cast<MiddleElidedLabel*>(m_cronReadout)
        ->setFullText(model.cronInput().isEmpty() ? u"—"_s : model.cronInput(), model.cronTextColor());
    // Escaped because tooltips may be read as rich text, and the expression can contain whatever
    // the user typed.
    m_cronReadout->setToolTip(model.cronInput().toHtmlEscaped());
    const bool editorOpen = model.showCronEditor();
    m_cronToggle->setSymbol(editorOpen ? u"chevron.up"_s : u"chevron.down"_s);
    const QString toggleTitle = editorOpen ? u"Cronエディタを閉じる"_s : u"Cron式を直接編集"_s;
    m_cronToggle->setToolTip(toggleTitle);
    m_cronToggle->setAccessibleName(toggleTitle);
    m_cronEditorRow->setVisible(editorOpen);
    // The Cron field's text colour comes from the model and can change with the input, so the
    // palettes are brought up to date here too.
    applyInputColors();

    const QString symbol = model.feedbackSymbol();
    static_cast<SymbolIcon*>(m_feedbackIcon)->set(symbol, model.feedbackColor());
    // A hidden widget takes no room in the layout, so a message without a symbol starts at the
    // left edge.
    m_feedbackIcon->setVisible(!symbol.isEmpty());
    m_feedbackText->setRole(model.feedbackColor());
    m_feedbackText->setFullText(model.feedbackText());
}

// Builds the day cards from the model, compares them with those in the grid and replaces them only
// on a difference. An edit to the name, for instance, also leads here and should not rebuild an
// unchanged grid.
void JobFormDialog::refreshNextRuns()
{
    const JobFormModel& model = *m_model;
    m_disclosure->setArrowType(model.showUpcomingRuns() ? Qt::DownArrow : Qt::RightArrow);
    m_nextRuns->setVisible(model.showUpcomingRuns());
    // An empty schedule string is treated as an invalid one and gets the danger colour.
    if (model.schedule().isEmpty()) {
        m_nextRunsSchedule->setText(u"無効なスケジュール"_s);
        m_nextRunsSchedule->setRole(ThemeColor::Danger);
    } else {
        m_nextRunsSchedule->setText(model.schedule());
        m_nextRunsSchedule->setRole(ThemeColor::TextTertiary);
    }
    QList<NextRunsGrid::Card> cards;
    for (const JobFormModel::DayGroup& group : model.upcomingRunDayGroups()) {
        NextRunsGrid::Card card{model.runDayTitle(group.day), model.runDaySubtitle(group.day), {}};
        for (const QDateTime& run : group.runs) {
            card.times.append(model.formatRunTime(run));
        }
        cards.append(card);
    }
    // Equal sizes are checked first, so the index is valid in both lists. The loop stops at the
    // first difference: with three cards on each side and a changed time in the second, it ends
    // after i = 1 and the grid is replaced.
    bool same = cards.size() == m_nextRunsGrid->cards().size();
    for (qsizetype i = 0; same && i < cards.size(); ++i) {
        const NextRunsGrid::Card& a = cards[i];
        const NextRunsGrid::Card& b = m_nextRunsGrid->cards()[i];
        same = a.title == b.title && a.subtitle == b.subtitle && a.times == b.times;
    }
    if (!same) {
        m_nextRunsGrid->setCards(cards);
    }
    m_nextRunsGrid->setVisible(!cards.isEmpty());
    m_nextRunsEmpty->setVisible(cards.isEmpty());
}

void JobFormDialog::applyInputColors()
{
    // Text fields take their colours from the palette; set them from the theme so a forced or changed
    // appearance reaches the typed text and the placeholders too.
    m_inputMode = VelmoraTheme::mode(this);
    const auto apply = [this](QWidget* edit, ThemeColor role) {
        QPalette p = edit->palette();
        p.setColor(QPalette::Text, VelmoraTheme::color(role, this));
        p.setColor(QPalette::PlaceholderText, VelmoraTheme::textTertiary(this));
        // A transparent base lets the fill of the surrounding FormBox show through.
        p.setColor(QPalette::Base, Qt::transparent);
        // The method runs on each schedule refresh, so an equal palette is skipped to spare the
        // field a palette change and a repaint.
        if (p != edit->palette()) {
            edit->setPalette(p);
        }
    };
    apply(m_nameEdit, ThemeColor::TextPrimary);
    apply(m_scheduleEdit, ThemeColor::TextPrimary);
    apply(m_cronEdit, m_model->cronTextColor());
    apply(m_promptEdit, ThemeColor::TextPrimary);
    apply(m_commandEdit, ThemeColor::TextPrimary);
    apply(m_folderEdit, ThemeColor::TextPrimary);
    QPalette disclosure = m_disclosure->palette();
    disclosure.setColor(QPalette::ButtonText, VelmoraTheme::textSecondary(this));
    disclosure.setColor(QPalette::WindowText, VelmoraTheme::textSecondary(this));
    m_disclosure->setPalette(disclosure);
}

// Asks whether to drop the changes and passes the answer to the model. The index follows the order
// of the button list: 0 is the discard button, and a different value keeps the user editing, so
// the destructive path needs an explicit choice.
void JobFormDialog::askToDiscard()
{
    const Prompter::Alert alert{JobFormModel::discardTitle(),
                                JobFormModel::discardMessage(),
                                {{JobFormModel::discardConfirmTitle(), Prompter::ButtonRole::Destructive},
                                 {JobFormModel::discardCancelTitle(), Prompter::ButtonRole::Cancel}}};
    // The pointer turns null if the model is destroyed before the answer arrives, and the callback
    // then does nothing.
    QPointer<JobFormModel> model = m_model;
    m_prompter.alert(this, alert, [model](int index) {
        if (!model) {
            return;
        }
        if (index == 0) {
            model->discardChanges();
        } else {
            model->keepEditing();
        }
    });
}

// Works like askToDiscard(): index 0 confirms the permission and other values cancel it. Both
// outcomes are reported, so the model learns that the question is settled.
void JobFormDialog::askForPermission()
{
    const Prompter::Alert alert{m_model->permissionConfirmationTitle(),
                                m_model->permissionConfirmationMessage(),
                                {{m_model->permissionConfirmationButton(), Prompter::ButtonRole::Destructive},
                                 {u"キャンセル"_s, Prompter::ButtonRole::Cancel}}};
    QPointer<JobFormModel> model = m_model;
    m_prompter.alert(this, alert, [model](int index) {
        if (!model) {
            return;
        }
        if (index == 0) {
            model->confirmPermission();
        } else {
            model->cancelPermission();
        }
    });
}

// Opens the folder chooser at the path in the model, or at the home folder when that is empty. A
// missing or empty result leaves the model as it was.
void JobFormDialog::chooseFolder()
{
    const QString current = m_model->workingDirectory();
    const QString start = current.isEmpty() ? QDir::homePath() : current;
    QPointer<JobFormModel> model = m_model;
    m_prompter.chooseFolder(this, u"作業フォルダを選択"_s, start, [model](std::optional<QString> folder) {
        if (model && folder && !folder->isEmpty()) {
            model->chooseWorkingDirectory(*folder);
        }
    });
}

// QDialog calls this for Escape. It doesn't call the base version, which would close the dialog
// before the model could ask about unsaved changes.
void JobFormDialog::reject()
{
    m_model->requestDismiss();
}

void JobFormDialog::closeEvent(QCloseEvent* event)
{
    // The window manager's close is one more way of leaving: the model closes through done() or asks.
    event->ignore();
    m_model->requestDismiss();
}

void JobFormDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on the first show only, so a height the user has chosen since then survives hiding and
    // showing again.
    if (!m_firstHeightChosen) {
        m_firstHeightChosen = true;
        chooseFirstHeight();
    }
}

void JobFormDialog::chooseFirstHeight()
{
    // The sheet opens at its ideal height as far as the screen allows, then grows or shrinks a little so
    // the scroll area's bottom edge does not cut a row of the form in half.
    QWidget* content = m_scroll->widget();
    // The outer layout is settled first to give the viewport its real width. The content is then
    // laid out at that width, because wrapped labels change height with it; otherwise the row
    // positions read below could be stale.
    layout()->activate();
    content->resize(m_scroll->viewport()->width(),
                    std::max(content->sizeHint().height(), m_scroll->viewport()->height()));
    content->layout()->activate();

    QList<QRect> rows;
    const QLayout* sections = content->layout();
    for (int i = 0; i < sections->count(); ++i) {
        const QWidget* section = sections->itemAt(i)->widget();
        // isHidden() reports a widget's own hidden state, whereas isVisible() also depends on its
        // parents. Hidden parts take no space in the layout, so their old geometry must not count.
        if (!section || section->isHidden()) {
            continue;
        }
        const QLayout* inner = section->layout();
        for (int j = 0; inner && j < inner->count(); ++j) {
            if (const QWidget* part = inner->itemAt(j)->widget(); part && !part->isHidden()) {
                // A part's position is relative to its section. Adding the section's position puts
                // it in the content's coordinates: y 30 in a section at y 200 becomes 230.
                rows.append(part->geometry().translated(section->pos()));
            }
        }
        if (!inner) {
            rows.append(section->geometry());
        }
    }

    int most = 736;
    if (const QScreen* shown = screen()) {
        // The window manager's frame is not known before the sheet is mapped; the parent's tells it.
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        // A parent window with a frame height of 830 and an inner height of 800 gives 30. On a
        // screen with 1080 available, that leaves 1050 for the sheet. Without a visible parent,
        // the frame counts as 0.
        const int frame = owner && owner->isVisible() ? owner->frameGeometry().height() - owner->height() : 0;
        most = shown->availableGeometry().height() - std::max(frame, 0);
    }
    // On a very small screen the minimum height wins. This also keeps the clamp's upper bound from
    // falling below its lower one, which std::clamp doesn't allow.
    most = std::max(most, minimumHeight());
    int height = std::clamp(736, minimumHeight(), most);
    // The part of the dialog outside the viewport, such as header and footer, keeps its height.
    // With 190 of it and a height of 736, the viewport's bottom edge lies at 546 in the content,
    // which is still scrolled to the top.
    const int chrome = this->height() - m_scroll->viewport()->height();
    const int bottom = height - chrome;
    for (const QRect& row : std::as_const(rows)) {
        // QRect::bottom() is the last pixel inside, hence the + 1. A row from 500 with height 96
        // ends at 596 and is cut at 546, so grow is 50 and shrink is 46.
        if (row.top() < bottom && row.bottom() + 1 > bottom) {
            const int grow = row.bottom() + 1 - bottom;
            const int shrink = bottom - row.top();
            // Growing comes first, since it shows the whole row: 736 + 50 = 786 fits under 1050.
            // With a limit of 760 it doesn't, so the height drops to 736 - 46 = 690. If neither
            // fits, the height stays and the row remains cut.
            if (height + grow <= most) {
                height += grow;
            } else if (height - shrink >= minimumHeight()) {
                height -= shrink;
            }
            // The rows are stacked vertically, so once the one crossing the edge is found, the
            // search can stop.
            break;
        }
    }
    resize(width(), height);
}

void JobFormDialog::paintEvent(QPaintEvent*)
{
    // An appearance switch repaints every widget; the fields' palettes follow on this first paint after it.
    if (VelmoraTheme::mode(this) != m_inputMode) {
        applyInputColors();
    }
    QPainter painter(this);
    // The background fill comes first, because the glass bar is drawn over it.
    painter.fillRect(rect(), VelmoraTheme::bg(this));
    Surfaces::glassBar(painter, rect(), VelmoraTheme::glassTint(this), this);
}

bool JobFormDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A filter is used because QLineEdit has no signal for lost focus alone; editingFinished is
    // also emitted on Return. The event is only observed here and goes on to the field, which
    // needs it for its own focus handling.
    if (watched == m_nameEdit && event->type() == QEvent::FocusOut) {
        m_model->nameFocusLost();
    }
    return QDialog::eventFilter(watched, event);
}

void JobFormDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::DynamicPropertyChange || event->type() == QEvent::PaletteChange) {
        // This sets the palettes of child widgets and not the dialog's own, so it doesn't send a
        // new palette change back to this method.
        applyInputColors();
    }
}

} // namespace velmora
