/*
 * Builds the form's widgets once and from then on keeps them a mirror of a ServiceFormModel. User
 * edits go to the model's setters, the model emits changed, and refresh() writes values, errors,
 * visible sections and enabled states back to the widgets. A save comes back as saved, which
 * closes the sheet, or as refused, which restores the focus and scrolls to the message. Cancel,
 * the close button, Escape and the window's own close all meet in requestDismiss(), and
 * closeEvent() lets the window go only once m_closing is set.
 */
#include "ui/servicesview/ServiceFormDialog.h"

#include "services/launchd/ServiceStore.h"
#include "ui/editor/FormBox.h"
#include "ui/kit/ScrollFocus.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraSectionHeader.h"
#include "ui/kit/VelmoraSpinner.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/prompt/Prompter.h"
#include "ui/servicesview/ServiceGlassPanel.h"
#include "ui/servicesview/ServiceSheet.h"
#include "ui/servicesview/ServiceSymbol.h"
#include "ui/tray/PopoverSwitch.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Wraps by default, so a caller that needs a single line turns wrapping off afterwards. The label
// has no parent yet; the layout it is added to gives it one.
VelmoraLabel* formText(const QString& value, qreal size, ThemeColor role, FontWeight weight = FontWeight::Regular)
{
    auto* label = new VelmoraLabel(value, role);
    label->setFont(VelmoraTheme::ui(size, weight));
    label->setWordWrap(true);
    return label;
}

// The line has no colour of its own: applyInputColors() looks it up by this object name and fills
// it, so the name must stay the same in both places.
QFrame* formDivider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setObjectName(QStringLiteral("serviceDivider"));
    return line;
}

/** One of the two mode cards; checked while its mode is the form's. */
class ModeCard : public QAbstractButton
{
public:
    ModeCard(const QString& title, const QString& subtitle, const QString& symbol)
    {
        // A checkable button toggles itself on each click, even when it is the chosen card. The
        // check is therefore only provisional until setSelected() puts the model's choice back.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Keyboard focus only: a click chooses without taking the caret from a field.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(10);
        row->addWidget(new ServiceSymbol(symbol, 15.5, ThemeColor::TextPrimary), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        VelmoraLabel* heading = new VelmoraLabel(title, ThemeColor::TextPrimary);
        heading->setFont(VelmoraTheme::ui(14.5, FontWeight::Semibold));
        texts->addWidget(heading);
        VelmoraLabel* detail = new VelmoraLabel(subtitle, ThemeColor::TextTertiary);
        detail->setFont(VelmoraTheme::ui(12.5));
        texts->addWidget(detail);
        // The labels lie on top of the card. With mouse events passing through them, a press on
        // the text reaches the button underneath.
        for (QWidget* label : {static_cast<QWidget*>(heading), static_cast<QWidget*>(detail)}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        row->addLayout(texts, 1);
        m_mark = new ServiceSymbol(u"circle"_sym, 15.5, ThemeColor::TextPrimary);
        row->addWidget(m_mark, 0, Qt::AlignTop);
    }

    // Sets the check and the mark together, so the outline drawn by paintEvent() and the symbol
    // agree. setChecked() does not emit clicked, so a call from refresh() cannot run the click
    // handler that changes the mode.
    void setSelected(bool selected)
    {
        setChecked(selected);
        m_mark->setSymbol(selected ? u"checkmark.circle.fill"_sym : u"circle"_sym);
        update();
    }

    // The vertical size policy is Fixed, so this hint is the card's height: it follows the texts
    // and the margins.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // QAbstractButton leaves all painting to its subclass, so the card's surface and outline
        // come from here. The labels and symbols are child widgets and paint themselves on top.
        QPainter painter(this);
        Surfaces::glass(painter, Surfaces::reserveBorder(QRectF(rect())), 12, VelmoraTheme::glassTint(this),
                        isChecked() ? VelmoraTheme::textPrimary(this) : VelmoraTheme::controlBorder(this), this);
        if (hasFocus()) {
            // Inside the outline, so a chosen card shows both its choice and the focus.
            Surfaces::focusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), VelmoraTheme::info(this), 10);
        }
    }

private:
    ServiceSymbol* m_mark;
};

/** The agent picker: the platform's combo box, which marks its focus too faintly to see, with the sheets' ring. */
class AgentPicker : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first, so the ring lies over the combo box. It has also finished
        // with its own painter by then; two painters may not be active on one widget at the same
        // time.
        QComboBox::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(this);
            Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), 4);
        }
    }
};

/**
 * The XML editor: Tab indents, so Ctrl+Tab and Ctrl+Shift+Tab move on, as they leave a text view elsewhere on
 * the desktop; without them the keyboard could not leave it.
 */
class XmlEditor : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Shift+Tab normally arrives as Key_Backtab, so both keys count. Ctrl+Tab gives true below
        // and moves forward; Ctrl+Shift+Tab gives false and moves back.
        const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
        if (tab && event->modifiers().testFlag(Qt::ControlModifier)) {
            // The editor's own focusNextPrevChild refuses while Tab is its input.
            QAbstractScrollArea::focusNextPrevChild(event->key() == Qt::Key_Tab
                                                    && !event->modifiers().testFlag(Qt::ShiftModifier));
            // The key is used up here; passed on, it would also reach the editor's own Tab
            // handling.
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

// Frame and background are off because the FormBox around the field draws both.
QLineEdit* lineEdit(bool mono, const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setFrame(false);
    edit->setFont(mono ? VelmoraTheme::mono(14) : VelmoraTheme::ui(15));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    return edit;
}

// Dresses an editor the caller has created, so a subclass such as XmlEditor gets the same look,
// and returns that same pointer. Tab leaves the editor after this call; whoever wants Tab as input
// must switch it back afterwards.
QPlainTextEdit* textEdit(QPlainTextEdit* edit, const char* name, const QFont& font)
{
    edit->setObjectName(QLatin1String(name));
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(font);
    edit->setTabChangesFocus(true);
    edit->viewport()->setAutoFillBackground(false);
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    return edit;
}

// setText() moves the cursor to the end and drops the undo history, and refresh() runs after each
// edit. If the user types 8 into the middle of 50, the model already holds 580 when refresh()
// compares, so nothing is written and the cursor stays after the 8.
void setTextKeepingCursor(QLineEdit* edit, const QString& value)
{
    if (edit->text() != value) {
        edit->setText(value);
    }
}

// Here the comparison also ends a loop: setPlainText() emits textChanged, which calls the model's
// setter, whose changed signal leads back to refresh(). Once both texts are equal, nothing more is
// written.
void setTextKeepingCursor(QPlainTextEdit* edit, const QString& value)
{
    if (edit->toPlainText() != value) {
        edit->setPlainText(value);
    }
}

} // namespace

// The model is created before any widget because the builders read the titles, the symbol and the
// editing state from it. The dialog owns the model as its parent; the store and the prompter are
// only referenced and must outlive the dialog.
ServiceFormDialog::ServiceFormDialog(ServiceStore& store, std::optional<ManagedService> editing, const QString& home,
                                     Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_model(new ServiceFormModel(store, std::move(editing), home, this))
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("serviceFormDialog"));
    setWindowTitle(m_model->title());
    ServiceSheet::shape(*this, 648, 740, 560, 860);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The whole form sits in this one child, so refresh() can disable everything with a single
    // call while the dialog itself stays enabled.
    m_content = new QWidget;
    auto* inner = new QVBoxLayout(m_content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(buildHeader());
    inner->addWidget(formDivider());
    inner->addWidget(buildBody(), 1);
    inner->addWidget(formDivider());
    inner->addWidget(buildFooter());
    column->addWidget(m_content);

    // Connected only after all three builders have run, since refresh() uses the widget pointers
    // without checking them for null.
    connect(m_model, &ServiceFormModel::changed, this, &ServiceFormDialog::refresh);
    connect(m_model, &ServiceFormModel::saved, this, [this] {
        // Set before accept(), which may send a close event of its own; closeEvent() would
        // otherwise ignore it and start the dismissal again.
        m_closing = true;
        accept();
    });
    connect(m_model, &ServiceFormModel::refused, this, &ServiceFormDialog::showRefusal);
    // The model has not emitted anything yet, so this first call hides the sections of the other
    // mode and the empty error lines before the sheet is shown.
    refresh();
}

QWidget* ServiceFormDialog::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(14);
    auto* icon = new VelmoraHeaderIcon(m_model->headerSymbol());
    icon->setObjectName(QStringLiteral("serviceFormIcon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    VelmoraLabel* title = formText(m_model->title(), 17, ThemeColor::TextPrimary, FontWeight::Semibold);
    title->setObjectName(QStringLiteral("serviceFormTitle"));
    texts->addWidget(title);
    texts->addWidget(formText(QStringLiteral("サーバーやバックグラウンド処理をlaunchdで管理します。"), 14,
                              ThemeColor::TextTertiary));
    row->addLayout(texts, 1);
    m_closeButton = new VelmoraCloseButton;
    m_closeButton->setObjectName(QStringLiteral("serviceFormCloseButton"));
    connect(m_closeButton, &QAbstractButton::clicked, this, &ServiceFormDialog::requestDismiss);
    row->addWidget(m_closeButton, 0, Qt::AlignTop);
    return header;
}

// Puts a heading above a framed editor and returns the outer box, to which the name is given; the
// editor keeps its own object name. The title doubles as the editor's accessible name, because the
// heading is a separate widget that is not tied to it.
QWidget* ServiceFormDialog::field(const QString& title, const QString& placeholder, QWidget* editor, const char* name)
{
    auto* box = new QWidget;
    box->setObjectName(QLatin1String(name));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new VelmoraSectionHeader(title));
    auto* frame = new FormBox(ThemeColor::SurfaceMuted, ThemeColor::ControlBorder, 12);
    frame->setMarksFocus(true);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(14, 12, 14, 12);
    inside->addWidget(editor);
    editor->setAccessibleName(title);
    // The two editor classes share no base method for placeholders, so the cast picks the right
    // one. Another kind of editor would simply get no placeholder.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setPlaceholderText(placeholder);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        plain->setPlaceholderText(placeholder);
    }
    column->addWidget(frame);
    // Editors in this list get their text, placeholder and background colours from
    // applyInputColors(); one left out would keep the default palette.
    m_inputs.append(editor);
    return box;
}

void ServiceFormDialog::bindLine(QLineEdit* edit, void (ServiceFormModel::*setter)(const QString&))
{
    // textEdited fires for the user's typing but not for setText(), so a value written by
    // refresh() does not come back to the setter. The multi-line editors have only textChanged,
    // which makes no such distinction.
    connect(edit, &QLineEdit::textEdited, m_model, setter);
    // Return saves from any single-line field; the multi-line editors keep Return for new lines.
    connect(edit, &QLineEdit::returnPressed, this, &ServiceFormDialog::saveFromKeyboard);
}

QWidget* ServiceFormDialog::buildBody()
{
    auto* scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("serviceFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the column's width steady while sections and error lines
    // come and go, so wrapped texts do not reflow.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollFocus::follow(*scroll);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(22);

    // Mode cards: only when adding.
    m_modeSection = new QWidget;
    auto* modeColumn = new QVBoxLayout(m_modeSection);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(10);
    modeColumn->addWidget(new VelmoraSectionHeader(QStringLiteral("登録方法")));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    // The order of the entries matters: refresh() takes the card at index 1 as the import card and
    // any other as the command card.
    const struct
    {
        QString title, subtitle, symbol;
        bool imported;
        const char* name;
    } modes[] = {{QStringLiteral("新しいコマンド"), QStringLiteral("起動設定を作成"), u"terminal"_sym, false, "serviceModeCommand"},
                 {QStringLiteral("既存のLaunchAgent"), QStringLiteral("元の設定を維持"), u"tray.and.arrow.down"_sym, true,
                  "serviceModeImport"}};
    for (const auto& mode : modes) {
        auto* card = new ModeCard(mode.title, mode.subtitle, mode.symbol);
        card->setObjectName(QLatin1String(mode.name));
        // The flag is captured by value because the array it comes from is gone once this method
        // returns.
        connect(card, &QAbstractButton::clicked, m_model, [this, imported = mode.imported] {
            m_model->setImporting(imported);
            // Needed when the chosen card is clicked again: the model sees no difference and emits
            // nothing, yet the button has just unchecked itself. This call checks it again.
            refresh();
        });
        cards->addWidget(card);
        m_modeCards.append(card);
    }
    modeColumn->addLayout(cards);
    // Whether the form edits or adds is settled in the model's constructor, so this is set once
    // and refresh() leaves it alone.
    m_modeSection->setVisible(!m_model->isEditing());
    stack->addWidget(m_modeSection);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(14);
    m_nameEdit = lineEdit(false, "serviceNameField");
    bindLine(m_nameEdit, &ServiceFormModel::setName);
    nameRow->addWidget(field(QStringLiteral("名前 · 必須"), QStringLiteral("マイサーバー"), m_nameEdit, "serviceNameBox"), 1,
                       Qt::AlignTop);
    m_portEdit = lineEdit(true, "servicePortField");
    bindLine(m_portEdit, &ServiceFormModel::setPort);
    QWidget* portBox = field(QStringLiteral("TCPポート · 任意"), QStringLiteral("5291"), m_portEdit, "servicePortBox");
    // With a fixed port box, the name box takes the rest of the row as the sheet is resized.
    portBox->setFixedWidth(170);
    nameRow->addWidget(portBox, 0, Qt::AlignTop);
    stack->addLayout(nameRow);
    // Stands below the whole row instead of inside the narrow port box, so a long message has the
    // full width to wrap in. refresh() fills and shows it.
    m_portError = formText(QString(), 13, ThemeColor::Danger);
    m_portError->setObjectName(QStringLiteral("servicePortError"));
    stack->addWidget(m_portError);

    // Import mode.
    m_importSection = new QWidget;
    auto* importColumn = new QVBoxLayout(m_importSection);
    importColumn->setContentsMargins(0, 0, 0, 0);
    importColumn->setSpacing(22);
    m_pickerSection = new QWidget;
    auto* pickerColumn = new QVBoxLayout(m_pickerSection);
    pickerColumn->setContentsMargins(0, 0, 0, 0);
    pickerColumn->setSpacing(10);
    pickerColumn->addWidget(new VelmoraSectionHeader(QStringLiteral("検出したLaunchAgent")));
    m_picker = new AgentPicker;
    m_picker->setObjectName(QStringLiteral("serviceAgentPicker"));
    m_picker->setAccessibleName(QStringLiteral("検出したLaunchAgent"));
    // Sizes the picker from a minimum length and not from its longest entry. A long agent label
    // could otherwise make the column wider than the sheet, and the horizontal scroll bar is off.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated fires only for a choice by the user, so the clear() and setCurrentIndex() calls in
    // refresh() do not overwrite a typed path. The item's data is the plist path; the first entry
    // carries an empty one.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_model->setPlist(m_picker->itemData(index).toString());
    });
    pickerColumn->addWidget(m_picker);
    m_pickerHint =
        formText(QStringLiteral("対象になるエージェントが見つかりません。下にplistのパスを直接入力できます。"), 13,
                 ThemeColor::TextTertiary);
    m_pickerHint->setObjectName(QStringLiteral("serviceAgentPickerHint"));
    pickerColumn->addWidget(m_pickerHint);
    importColumn->addWidget(m_pickerSection);
    // This field and the picker share one value in the model: a choice in the picker fills the
    // field, and typing the path of a listed agent selects that agent in the picker.
    m_plistEdit = lineEdit(true, "servicePlistField");
    bindLine(m_plistEdit, &ServiceFormModel::setPlist);
    importColumn->addWidget(field(QStringLiteral("plistのパス · 必須"),
                                  QStringLiteral("~/Library/LaunchAgents/com.example.server.plist"), m_plistEdit,
                                  "servicePlistBox"));
    m_xmlSection = new QWidget;
    auto* xmlColumn = new QVBoxLayout(m_xmlSection);
    xmlColumn->setContentsMargins(0, 0, 0, 0);
    xmlColumn->setSpacing(22);
    xmlColumn->addWidget(new VelmoraSectionHeader(QStringLiteral("LaunchAgent設定 · XML")));
    auto* xmlFrame = new FormBox(ThemeColor::SurfaceMuted, ThemeColor::ControlBorder, 12);
    xmlFrame->setMarksFocus(true);
    auto* xmlInside = new QVBoxLayout(xmlFrame);
    xmlInside->setContentsMargins(14, 12, 14, 12);
    m_xmlEdit = textEdit(new XmlEditor, "serviceXmlEditor", VelmoraTheme::mono(13));
    m_xmlEdit->setAccessibleName(QStringLiteral("LaunchAgent設定XML"));
    m_xmlEdit->setMinimumHeight(260);
    m_xmlEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Must come after textEdit(), which has just turned this on. With it off, Tab goes into the
    // XML, and XmlEditor supplies the Ctrl+Tab way out.
    m_xmlEdit->setTabChangesFocus(false);
    // textChanged also fires when refresh() replaces the text, so the setter is called then too.
    // The model emits changed only for a real difference, which brings the round trip to an end.
    connect(m_xmlEdit, &QPlainTextEdit::textChanged, this, [this] { m_model->setAgentXML(m_xmlEdit->toPlainText()); });
    xmlInside->addWidget(m_xmlEdit);
    // This editor is framed by hand and not through field(), so it has to be added to the list
    // here to get its colours.
    m_inputs.append(m_xmlEdit);
    xmlColumn->addWidget(xmlFrame);
    xmlColumn->addWidget(formText(
        QStringLiteral("ProgramArgumentsでコマンド、StartIntervalで秒間隔、StartCalendarIntervalで日時を指定できます。"
                       "Labelは変更できません。"),
        13, ThemeColor::TextTertiary));
    xmlColumn->addWidget(formText(
        QStringLiteral("停止してから保存し、「開始」で反映します。元の設定は同じ場所の .velmora-backup に保存します。"),
        13, ThemeColor::TextTertiary));
    importColumn->addWidget(m_xmlSection);
    m_importHint = formText(
        QStringLiteral("常駐・定期実行のLaunchAgentを登録できます。登録だけでは元のplistとプロセスは変更しません。"),
        13, ThemeColor::TextTertiary);
    importColumn->addWidget(m_importHint);
    stack->addWidget(m_importSection);

    // Command mode.
    m_commandSection = new QWidget;
    auto* commandColumn = new QVBoxLayout(m_commandSection);
    commandColumn->setContentsMargins(0, 0, 0, 0);
    commandColumn->setSpacing(22);
    m_directoryEdit = lineEdit(true, "serviceDirectoryField");
    bindLine(m_directoryEdit, &ServiceFormModel::setDirectory);
    commandColumn->addWidget(field(QStringLiteral("作業フォルダ"), QStringLiteral("~/projects/my-server"), m_directoryEdit,
                                   "serviceDirectoryBox"));
    m_directoryError = formText(QString(), 13, ThemeColor::Danger);
    m_directoryError->setObjectName(QStringLiteral("serviceDirectoryError"));
    commandColumn->addWidget(m_directoryError);
    m_commandEdit = textEdit(new QPlainTextEdit, "serviceCommandField", VelmoraTheme::mono(14));
    // The editor is between three and six text lines high, plus 10 pixels. With a line spacing of
    // 17 that is 61 to 112 pixels; a longer command scrolls inside. The font must already be set,
    // since the spacing is measured from it.
    const int line = QFontMetrics(m_commandEdit->font()).lineSpacing();
    m_commandEdit->setMinimumHeight(line * 3 + 10);
    m_commandEdit->setMaximumHeight(line * 6 + 10);
    connect(m_commandEdit, &QPlainTextEdit::textChanged, this, [this] { m_model->setCommand(m_commandEdit->toPlainText()); });
    commandColumn->addWidget(field(QStringLiteral("フォアグラウンドコマンド · 必須"),
                                   QStringLiteral("/usr/bin/node server/index.js"), m_commandEdit,
                                   "serviceCommandBox"));
    auto* keepAliveRow = new QHBoxLayout;
    keepAliveRow->setSpacing(10);
    m_keepAliveSwitch = new PopoverSwitch;
    m_keepAliveSwitch->setObjectName(QStringLiteral("serviceKeepAliveSwitch"));
    m_keepAliveSwitch->setAccessibleName(QStringLiteral("終了後に再起動"));
    // The new value is the opposite of the model's, not whatever the switch shows. The model stays
    // the one source, and refresh() then sets the switch from it.
    connect(m_keepAliveSwitch, &QAbstractButton::clicked, m_model, [this] { m_model->setKeepAlive(!m_model->keepAlive()); });
    keepAliveRow->addWidget(m_keepAliveSwitch);
    VelmoraLabel* keepAliveTitle = formText(QStringLiteral("終了後に再起動"), 14.5, ThemeColor::TextPrimary);
    // Next to the stretch, a wrapping label could be squeezed into several lines although the row
    // has room.
    keepAliveTitle->setWordWrap(false);
    keepAliveRow->addWidget(keepAliveTitle);
    keepAliveRow->addStretch(1);
    commandColumn->addLayout(keepAliveRow);
    commandColumn->addWidget(
        formText(QStringLiteral("実行ファイルの絶対パスを含むフォアグラウンドコマンドを指定してください。"
                                "nohup、&、デーモン化するスクリプトは使えません。"),
                 13, ThemeColor::TextTertiary));
    stack->addWidget(m_commandSection);

    auto* info = new ServiceGlassPanel(12);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(14, 14, 14, 14);
    infoRow->setSpacing(8);
    infoRow->addWidget(new ServiceSymbol(u"info.circle"_sym, 13, ThemeColor::TextSecondary), 0, Qt::AlignTop);
    infoRow->addWidget(
        formText(
            QStringLiteral(
                "登録だけではプロセスを開始しません。TCPポートを設定すると既存サーバーを検出し、二重起動を防げます。"),
            13, ThemeColor::TextSecondary),
        1);
    stack->addWidget(info);

    // Symbol and message share one row widget, so refresh() hides both at once and showRefusal()
    // can scroll to them as a unit.
    m_formErrorRow = new QWidget;
    auto* errorRow = new QHBoxLayout(m_formErrorRow);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(8);
    errorRow->addWidget(new ServiceSymbol(u"exclamationmark.circle"_sym, 14, ThemeColor::Danger), 0, Qt::AlignTop);
    m_formError = formText(QString(), 14, ThemeColor::Danger);
    m_formError->setObjectName(QStringLiteral("serviceFormError"));
    // Lets the user select and copy the message, which may carry the text of a failed store
    // action.
    m_formError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorRow->addWidget(m_formError, 1);
    stack->addWidget(m_formErrorRow);
    // Takes up spare height, so a short form stays at the top of a tall sheet.
    stack->addStretch(1);

    scroll->setWidget(content);
    // setWidget() turns the background on; the fields stand on the sheet's glass.
    content->setAutoFillBackground(false);
    return scroll;
}

QWidget* ServiceFormDialog::buildFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 17, 24, 17);
    row->setSpacing(12);
    m_spinner = new VelmoraSpinner(16);
    m_spinner->setObjectName(QStringLiteral("serviceFormProgress"));
    row->addWidget(m_spinner);
    m_validation = formText(QString(), 12.5, ThemeColor::TextSecondary);
    m_validation->setObjectName(QStringLiteral("serviceFormValidation"));
    m_validation->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    row->addWidget(m_validation, 1);
    // Without a message the buttons still keep to the trailing end.
    row->addStretch();
    m_cancelButton = new VelmoraSecondaryButton(QStringLiteral("キャンセル"));
    m_cancelButton->setObjectName(QStringLiteral("serviceFormCancelButton"));
    connect(m_cancelButton, &QAbstractButton::clicked, this, &ServiceFormDialog::requestDismiss);
    row->addWidget(m_cancelButton);
    m_saveButton = new VelmoraPrimaryButton(m_model->saveTitle(), u"checkmark"_sym);
    m_saveButton->setObjectName(QStringLiteral("serviceFormSaveButton"));
    connect(m_saveButton, &QAbstractButton::clicked, m_model, &ServiceFormModel::save);
    row->addWidget(m_saveButton);
    return footer;
}

// Copies the whole state of the model into the widgets. It runs on each changed signal, which
// includes the store's busy and candidate changes, so repeated calls must be harmless: texts and
// picker entries are replaced only where they differ.
void ServiceFormDialog::refresh()
{
    const ServiceFormModel& model = *m_model;
    const bool importing = model.importing();
    for (int i = 0; i < m_modeCards.size(); ++i) {
        // True for exactly one of the two cards. When a command is being entered, importing is
        // false: card 0 compares false with false and is selected, card 1 compares false with true
        // and is not.
        static_cast<ModeCard*>(m_modeCards.at(i))->setSelected(importing == (i == 1));
    }
    setTextKeepingCursor(m_nameEdit, model.name());
    setTextKeepingCursor(m_portEdit, model.port());
    const std::optional<QString> portError = model.portError();
    m_portError->setVisible(portError.has_value());
    m_portError->setText(portError.value_or(QString()));

    m_importSection->setVisible(importing);
    m_commandSection->setVisible(!importing);
    m_pickerSection->setVisible(importing && !model.isEditing());
    // The picker lists the store's candidates; choosing the first entry empties the path.
    const QList<LaunchAgentCandidate>& candidates = model.store().candidates();
    // The leading empty path stands for the prompt entry. For candidates a and b the list is
    // empty, a, b. On the first run the picker holds nothing at all, so even without candidates
    // the lists differ and the prompt entry is added.
    QStringList wanted{QString()};
    for (const LaunchAgentCandidate& candidate : candidates) {
        wanted.append(candidate.path);
    }
    QStringList present;
    for (int i = 0; i < m_picker->count(); ++i) {
        present.append(m_picker->itemData(i).toString());
    }
    // Rebuilding only when the paths differ leaves the picker undisturbed while the user types in
    // another field.
    if (present != wanted) {
        m_picker->clear();
        m_picker->addItem(QStringLiteral("エージェントを選択…"), QString());
        for (const LaunchAgentCandidate& candidate : candidates) {
            m_picker->addItem(candidate.label, candidate.path);
        }
    }
    // A path typed by hand that matches no candidate gives -1 and falls back to entry 0, the
    // prompt; the path field still shows what was typed.
    const int chosen = m_picker->findData(model.plist());
    m_picker->setCurrentIndex(chosen >= 0 ? chosen : 0);
    m_pickerHint->setVisible(candidates.isEmpty());
    setTextKeepingCursor(m_plistEdit, model.plist());
    // The model ignores a new path for an existing service, so the field is only there to be read.
    m_plistEdit->setEnabled(!model.isEditing());
    m_xmlSection->setVisible(importing && model.isEditing());
    m_importHint->setVisible(importing && !model.isEditing());
    setTextKeepingCursor(m_xmlEdit, model.agentXML());

    setTextKeepingCursor(m_directoryEdit, model.directory());
    const std::optional<QString> directoryError = model.directoryError();
    m_directoryError->setVisible(directoryError.has_value());
    m_directoryError->setText(directoryError.value_or(QString()));
    setTextKeepingCursor(m_commandEdit, model.command());
    m_keepAliveSwitch->setOn(model.keepAlive());

    m_formErrorRow->setVisible(model.formError().has_value());
    m_formError->setText(model.formError().value_or(QString()));

    const bool busy = model.busy();
    m_spinner->setVisible(busy);
    const std::optional<QString> validation = model.validationMessage();
    m_validation->setVisible(validation.has_value());
    m_validation->setText(validation.value_or(QString()));
    // The footer message and the button come from the same check, so a disabled button always has
    // its reason beside it. A new form starts without a name and therefore with the button off.
    m_saveButton->setEnabled(!validation);
    // While an action runs nothing may change or close the sheet, the close button included. Disabling takes
    // the focus from the control that had it; a refused save gives it back.
    if (busy && m_content->isEnabled()) {
        // The test on m_content limits this to the moment the form is about to be disabled. Later
        // refreshes during the same action find it disabled already and must not overwrite the
        // remembered control.
        m_focusBeforeBusy = focusWidget();
    }
    m_content->setEnabled(!busy);
}

// The model sets its error before it emits refused, so refresh() has already shown the message
// when this runs. A repeated identical error emits no new change, but its row is still visible and
// is scrolled to again.
void ServiceFormDialog::showRefusal()
{
    if (!m_model->busy()) {
        QWidget* target = m_focusBeforeBusy;
        // The remembered control may have been deleted, which clears the QPointer, or may be
        // hidden or disabled by now. The save button takes its place if it can be used, else the
        // name field.
        if (!target || !isAncestorOf(target) || !target->isVisible() || !target->isEnabled()) {
            target = m_saveButton->isEnabled() ? static_cast<QWidget*>(m_saveButton) : m_nameEdit;
        }
        // Focus moves only if no control of the sheet has it. A refusal by the model's checks
        // never disabled the form, so the user's caret stays where it was.
        if (!isAncestorOf(focusWidget())) {
            target->setFocus(Qt::OtherFocusReason);
        }
    }
    // The message stands last in the scroll area, below whatever the user was editing: bring it into view, after
    // the focus has come back, which scrolls to its own control.
    if (!m_formErrorRow->isHidden()) {
        // Lay out now, inside out: the wrapped message, the column's height in the scroll area, the column.
        m_formErrorRow->layout()->activate();
        // Sent directly, not posted: the scroll area must resize its column before
        // ensureWidgetVisible() measures, and a posted event would be handled only after this
        // method.
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_scroll, &relayout);
        m_scroll->widget()->layout()->activate();
        // The margin of 24 pixels above and below keeps the message off the edge of the view, in
        // line with the column's own margin.
        m_scroll->ensureWidgetVisible(m_formErrorRow, 0, 24);
    }
}

// Return in a line field does not pass through the save button, so the button's state is checked
// here; otherwise an incomplete form or a second save could be submitted from the keyboard.
void ServiceFormDialog::saveFromKeyboard()
{
    if (m_saveButton->isEnabled() && m_content->isEnabled()) {
        m_model->save();
    }
}

// Does nothing while an action runs, closes at once when nothing changed, and otherwise asks.
// Without the early return for busy, the sheet could close before the result of its action
// arrives.
void ServiceFormDialog::requestDismiss()
{
    if (m_model->busy()) {
        return;
    }
    if (!m_model->isDirty()) {
        m_closing = true;
        // The base class is named on purpose: this class's reject() calls requestDismiss(), so a
        // plain reject() would recurse without end.
        QDialog::reject();
        return;
    }
    // Pressing Escape again while the question is open must not put a second one on top.
    if (m_discardOpen) {
        return;
    }
    m_discardOpen = true;
    const Prompter::Alert alert{QStringLiteral("変更を破棄しますか？"), QString(),
                                {{QStringLiteral("変更を破棄"), Prompter::ButtonRole::Destructive},
                                 {QStringLiteral("編集を続ける"), Prompter::ButtonRole::Cancel}}};
    // The answer may arrive after the dialog has been deleted; the QPointer is null then and the
    // callback returns without touching it.
    QPointer<ServiceFormDialog> self = this;
    m_prompter.alert(this, alert, [self](int index) {
        if (!self) {
            return;
        }
        // Cleared for either answer, so the question can be asked again after the user chose to go
        // on editing.
        self->m_discardOpen = false;
        // Index 0 is the discard button, the first in the list above. Any other answer leaves the
        // form as it is, so reordering the buttons means changing this test.
        if (index == 0) {
            self->m_closing = true;
            self->QDialog::reject();
        }
    });
}

void ServiceFormDialog::reject()
{
    // Escape and every other rejection go through the same question.
    requestDismiss();
}

// A close from the window system arrives here without passing reject(). With m_closing set the
// decision has been made and the event goes through.
void ServiceFormDialog::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window open while the question is asked. If nothing changed,
    // requestDismiss() closes the dialog itself.
    event->ignore();
    requestDismiss();
}

// A dialog can be shown more than once. The model loads the XML and takes its snapshot only the
// first time, so showing the sheet again does not lose track of unsaved edits.
void ServiceFormDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_model->appear();
}

void ServiceFormDialog::applyInputColors()
{
    // Recorded before the palettes change: setting them schedules another paint, and paintEvent()
    // must then find the mode up to date and not start over.
    m_inputMode = static_cast<int>(VelmoraTheme::mode(this));
    for (QWidget* edit : std::as_const(m_inputs)) {
        QPalette p = edit->palette();
        p.setColor(QPalette::Text, VelmoraTheme::textPrimary(this));
        p.setColor(QPalette::PlaceholderText, VelmoraTheme::textTertiary(this));
        // A transparent base lets the surface of the FormBox show through the editor.
        p.setColor(QPalette::Base, Qt::transparent);
        // Setting a palette notifies the widget and repaints it, so an editor that already has
        // these colours is skipped.
        if (p != edit->palette()) {
            edit->setPalette(p);
        }
    }
    for (QFrame* line : findChildren<QFrame*>(QStringLiteral("serviceDivider"))) {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, VelmoraTheme::border(this));
        // A plain QFrame without a frame style draws nothing; filling its background with the
        // Window colour is what makes the divider visible.
        line->setAutoFillBackground(true);
        line->setPalette(p);
    }
}

void ServiceFormDialog::paintEvent(QPaintEvent*)
{
    // The fields take their colours from palettes: renew them on the first paint after an appearance switch.
    if (m_inputMode != static_cast<int>(VelmoraTheme::mode(this))) {
        applyInputColors();
    }
    QPainter painter(this);
    // The background colour goes down first and the tinted glass over it; the child widgets paint
    // on top afterwards.
    painter.fillRect(rect(), VelmoraTheme::bg(this));
    Surfaces::glassBar(painter, QRectF(rect()), VelmoraTheme::glassTint(this), this);
}

} // namespace velmora
