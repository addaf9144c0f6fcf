/*
 * Builds the content of the four settings sections and keeps each one in step with a shared
 * SettingsModel. The factory at the end picks the block for a section, and the block's constructor
 * lays out fixed rows and wires their controls. A click is passed to the model as a request, and
 * what the controls show is read back in refresh(). The blocks do not listen to the model
 * themselves, so whoever holds one has to call refresh() after a change. Several texts start empty
 * in the constructors and are filled by the first refresh() inside the factory.
 */
#include "ui/settings/SettingsSections.h"

#include "core/text/PlatformWording.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraIconButton.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraSpinner.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/kit/WorkFocus.h"
#include "ui/settings/SettingsRows.h"
#include "ui/tray/PopoverSwitch.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// The title beside the switch is a separate widget, so the switch needs the same text as its own
// accessible name.
PopoverSwitch* settingSwitch(const QString& accessibleName, const QString& objectName, QWidget* parent)
{
    auto* toggle = new PopoverSwitch(parent);
    toggle->setAccessibleName(accessibleName);
    toggle->setObjectName(objectName);
    return toggle;
}

// Installs the layout on the block itself, so call this once per block: a widget takes only one
// top-level layout. The spacing of 19 separates an optional message from the rows below it.
QVBoxLayout* blockLayout(QWidget* block)
{
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(19);
    return layout;
}

// Nests a second layout so that the rows can have a spacing of their own, apart from the block's
// 19. addLayout() makes the block's layout the owner, which is why the stack is created without a
// parent.
QVBoxLayout* rowStack(QVBoxLayout* block, int spacing)
{
    auto* stack = new QVBoxLayout;
    stack->setSpacing(spacing);
    block->addLayout(stack);
    return stack;
}

// The label starts empty, and refresh() shows it only while the model has a message. While hidden
// it takes no room in the layout, so the rows move up. The text can be selected, so a message can
// be copied.
VelmoraLabel* messageLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new VelmoraLabel(QString(), ThemeColor::TextSecondary, parent);
    label->setObjectName(objectName);
    label->setFont(VelmoraTheme::ui(13));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

/** A symbol and a text in one colour, for "許可済み" and "不明". */
class StatusMark : public QWidget
{
public:
    StatusMark(QWidget* parent)
        : QWidget(parent)
    {
        // The font belongs to the widget because sizeHint() measures with it and paintEvent()
        // draws with it; a font set only on the painter would make the two disagree.
        setFont(VelmoraTheme::ui(13, FontWeight::Medium));
    }

    // Replaces symbol, text and colour together. The width depends on the content, so the layout
    // is told as well as the painter. The accessible name has to be set here because painted text
    // is not exposed on its own.
    void set(const QString& symbol, const QString& text, ThemeColor color)
    {
        m_symbol = symbol;
        m_text = text;
        m_color = color;
        setAccessibleName(text);
        updateGeometry();
        update();
    }

    QString text() const { return m_text; }

    // The symbol's box plus a gap of 5 precedes the text, and both drop out when the symbol is
    // empty. With a box of 16 and a text 40 wide the width is 16 + 5 + 40 = 61, or just 40 without
    // a symbol. Keep the gap equal to the one in paintEvent().
    QSize sizeHint() const override
    {
        const int icon = m_symbol.isEmpty() ? 0 : qRound(SymbolProvider::boxSize(13)) + 5;
        return {icon + fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
    }

protected:
    // The stored role is turned into a colour on each paint, so a repaint picks up the colour that
    // applies then. The symbol is centred vertically, and the text starts at 0 when there is none.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = VelmoraTheme::color(m_color, this);
        qreal x = 0;
        if (!m_symbol.isEmpty()) {
            const qreal side = SymbolProvider::boxSize(13);
            SymbolProvider::paint(painter, QRectF(0, (height() - side) / 2, side, side), m_symbol, ink);
            x = side + 5;
        }
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_symbol;
    QString m_text;
    ThemeColor m_color = ThemeColor::TextSecondary;
};

// A single switch row, with the stored launch setting as the source of what the switch shows.
class GeneralBlock final : public SettingsSectionBlock
{
public:
    GeneralBlock(SettingsModel& model, QWidget* parent)
        : SettingsSectionBlock(model, parent)
    {
        auto* layout = blockLayout(this);
        m_switch = settingSwitch(u"ログイン時に起動"_s, u"launchAtLoginSwitch"_s, this);
        // Asks for the opposite of what the switch reports at the click. The handler does not set
        // the switch; refresh() does that from the settings.
        connect(m_switch, &PopoverSwitch::clicked, this, [this] { m_model.setLaunchAtLogin(!m_switch->isOn()); });
        layout->addWidget(SettingsRows::settingRow(
            u"ログイン時に起動"_s, PlatformWording::apply(u"Macへのログイン時にVelmoraを自動で開きます。"_s), m_switch,
            this));
        // The stretch takes up spare height and keeps the row at the top.
        layout->addStretch();
    }

    // Reading the setting back, instead of assuming the click worked, lets the switch return to
    // the stored value if a request had no effect.
    void refresh() override { m_switch->setOn(m_model.settings().launchAtLogin()); }

private:
    PopoverSwitch* m_switch;
};

// The permission row has one trailing slot holding a spinner, a button and a mark. refresh() picks
// which of them is visible from the model's PermissionRow, so all three exist for the block's
// whole life.
class NotificationsBlock final : public SettingsSectionBlock
{
public:
    NotificationsBlock(SettingsModel& model, QWidget* parent)
        : SettingsSectionBlock(model, parent)
    {
        auto* layout = blockLayout(this);
        // Added to the block's layout and not to the row stack, so the error stays above the rows
        // with the wider gap.
        m_error = messageLabel(u"permissionErrorLabel"_s, this);
        m_error->setRole(ThemeColor::Danger);
        layout->addWidget(m_error);
        QVBoxLayout* rows = rowStack(layout, 17);

        m_switch = settingSwitch(u"失敗時の通知"_s, u"notificationsSwitch"_s, this);
        connect(m_switch, &PopoverSwitch::clicked, this,
                [this] { m_model.setNotificationsEnabled(!m_switch->isOn()); });
        rows->addWidget(SettingsRows::settingRow(u"失敗時の通知"_s,
                                                 u"ジョブの実行に失敗したとき、システム通知を送ります。"_s, m_switch, this));
        rows->addWidget(SettingsRows::divider(this));

        // Gives settingRow() the single trailing widget it accepts. Hidden children take no space,
        // so the slot shrinks to whichever control is showing.
        auto* control = new QWidget(this);
        auto* controlLayout = new QHBoxLayout(control);
        controlLayout->setContentsMargins(0, 0, 0, 0);
        m_spinner = new VelmoraSpinner(16, control);
        m_spinner->setObjectName(u"permissionSpinner"_s);
        m_request = new VelmoraSecondaryButton(u"通知を許可"_s, QString(), control);
        m_request->setObjectName(u"permissionRequestButton"_s);
        connect(m_request, &QAbstractButton::clicked, this, [this] { m_model.requestPermission(); });
        m_mark = new StatusMark(control);
        m_mark->setObjectName(u"permissionStatusMark"_s);
        // The casts give the braced list one element type; with three different pointer types the
        // loop would not compile.
        for (QWidget* w : {static_cast<QWidget*>(m_spinner), static_cast<QWidget*>(m_request),
                           static_cast<QWidget*>(m_mark)}) {
            controlLayout->addWidget(w);
        }
        m_permissionRow = SettingsRows::settingRow(u"通知の許可"_s, QString(), control, this);
        m_permissionRow->setObjectName(u"permissionRow"_s);
        // The description changes with the permission state, so its label is looked up by object
        // name inside the finished row. refresh() uses the pointer without a check, so
        // settingRow() must create a label of this name even for the empty detail passed here.
        m_description = m_permissionRow->findChild<VelmoraLabel*>(u"settingDetailLabel"_s);
        rows->addWidget(m_permissionRow);
        layout->addStretch();
    }

    // Clears or hides whatever the new state does not use, so it can run any number of times and
    // from any earlier state.
    void refresh() override
    {
        const std::optional<QString> error = m_model.permissionError();
        m_error->setVisible(error.has_value());
        m_error->setText(error.value_or(QString()));
        m_switch->setOn(m_model.settings().notificationsEnabled());

        // Taken once, so control, text, colour and enabled state all describe the same moment.
        const SettingsModel::PermissionRow row = m_model.permissionRow();
        m_description->setText(row.description);
        using Control = SettingsModel::PermissionControl;
        m_spinner->setVisible(row.control == Control::Spinner);
        // Asking and re-checking are the same request; only the title differs.
        const bool asks = row.control == Control::RequestButton || row.control == Control::RecheckButton;
        // The granted and unknown states share the mark, and the request and re-check states share
        // the button. The button's last argument is true whenever it is not offered, so
        // row.enabled counts only while the button is on show.
        m_mark->setVisible(row.control == Control::GrantedLabel || row.control == Control::UnknownLabel);
        // Pressed from the keyboard, the button keeps the focus through its check.
        WorkFocus::set(*m_request, asks, !asks || row.enabled);
        // Only the control in use gets new text. In the spinner state no branch runs, and the
        // hidden button and mark keep their old content until they are needed again.
        if (asks) {
            m_request->setText(row.controlText);
            // The two titles can differ in width, so the layout has to ask for the size again.
            m_request->updateGeometry();
        } else if (row.control == Control::GrantedLabel) {
            m_mark->set(u"checkmark.circle"_sym, row.controlText, row.color);
        } else if (row.control == Control::UnknownLabel) {
            // The empty symbol makes the text start at the left edge, without the space an icon
            // would take.
            m_mark->set(QString(), row.controlText, row.color);
        }
    }

private:
    // None of these pointers own their widgets; Qt's parent tree deletes them along with the
    // block.
    VelmoraLabel* m_error;
    PopoverSwitch* m_switch;
    QWidget* m_permissionRow;
    // Points into m_permissionRow, so it is valid only as long as that row exists.
    VelmoraLabel* m_description;
    VelmoraSpinner* m_spinner;
    VelmoraSecondaryButton* m_request;
    StatusMark* m_mark;
};

// Covers log retention and manual cleanup. One message label serves both success and failure, told
// apart by colour.
class DataBlock final : public SettingsSectionBlock
{
public:
    DataBlock(SettingsModel& model, QWidget* parent)
        : SettingsSectionBlock(model, parent)
    {
        auto* layout = blockLayout(this);
        m_message = messageLabel(u"cleanupMessageLabel"_s, this);
        layout->addWidget(m_message);
        QVBoxLayout* rows = rowStack(layout, 17);

        m_retention = new SelectorButton(this);
        m_retention->setObjectName(u"retentionToolButton"_s);
        // setMenu() does not take ownership, so the button is made the menu's parent to have the
        // two deleted together.
        auto* menu = new QMenu(m_retention);
        for (int days : SettingsModel::retentionOptions()) {
            // The visible label and the value sent come from the same number: an option of 30
            // reads "30日" and calls chooseRetention(30).
            QAction* action = menu->addAction(QString::number(days) + u"日"_s);
            // The day count is captured by value because the loop variable is gone by the time an
            // action fires.
            connect(action, &QAction::triggered, this, [this, days] { m_model.chooseRetention(days); });
        }
        m_retention->setMenu(menu);
        rows->addWidget(SettingsRows::settingRow(u"保存期間"_s, u"保存期間を過ぎた実行ログは自動で削除します。"_s,
                                                 m_retention, this));
        rows->addWidget(SettingsRows::divider(this));

        // This title is a starting value; refresh() replaces it with the one the model gives.
        m_cleanup = new VelmoraSecondaryButton(u"削除内容を確認…"_s, QString(), this);
        m_cleanup->setObjectName(u"cleanupButton"_s);
        connect(m_cleanup, &QAbstractButton::clicked, this, [this] { m_model.prepareCleanup(); });
        rows->addWidget(SettingsRows::settingRow(
            u"古いログを削除"_s, u"対象件数を確認してから、実行履歴を完全に削除します。"_s, m_cleanup, this));
        layout->addStretch();
    }

    void refresh() override
    {
        const std::optional<QString> message = m_model.cleanupMessage();
        m_message->setVisible(message.has_value());
        m_message->setText(message.value_or(QString()));
        m_message->setAccessibleName(message.value_or(QString()));
        // Set on each refresh so that a later success does not keep the danger colour of an
        // earlier failure.
        m_message->setRole(m_model.cleanupFailed() ? ThemeColor::Danger : ThemeColor::TextSecondary);
        m_retention->setText(m_model.retentionLabel());
        // The button shows only the value, so the accessible name adds what it is for: a label of
        // "30日" is announced as "保存期間 30日".
        m_retention->setAccessibleName(u"保存期間 "_s + m_model.retentionLabel());
        m_retention->updateGeometry();
        m_cleanup->setText(m_model.cleanupButtonTitle());
        // The button stays visible throughout and is only disabled while the model reports
        // cleaning.
        WorkFocus::set(*m_cleanup, true, !m_model.cleaning());
        m_cleanup->updateGeometry();
    }

private:
    VelmoraLabel* m_message;
    SelectorButton* m_retention;
    VelmoraSecondaryButton* m_cleanup;
};

// Of its four rows, only the login item badge and the update row change in refresh(). The database
// and scheduler rows keep what the constructor gave them.
class SystemBlock final : public SettingsSectionBlock
{
public:
    SystemBlock(SettingsModel& model, QWidget* parent)
        : SettingsSectionBlock(model, parent)
    {
        auto* layout = blockLayout(this);
        // No spacing here because each row is padded by 17 above and below, which puts the same
        // distance on both sides of every divider.
        auto* rows = rowStack(layout, 0);

        rows->addWidget(SettingsRows::padded(databaseRow(), 17, this));
        rows->addWidget(SettingsRows::divider(this));
        rows->addWidget(SettingsRows::padded(
            SettingsRows::systemStatusRow(
                u"clock.arrow.circlepath"_sym, u"スケジューラ"_s, u"アプリ内 · 稼働中"_s,
                u"ジョブはVelmora本体から実行されます。ジョブごとのlaunchd plistは作成しません。"_s,
                new VelmoraBadge(u"稼働中"_s, ThemeColor::SuccessDark), this),
            17, this));
        rows->addWidget(SettingsRows::divider(this));
        // Text and colour are placeholders until refresh() reads loginItemBadge().
        m_loginBadge = new VelmoraBadge(QString(), ThemeColor::TextSecondary);
        m_loginBadge->setObjectName(u"loginItemBadge"_s);
        rows->addWidget(SettingsRows::padded(
            SettingsRows::systemStatusRow(
                u"rectangle.3.group"_sym, u"バックグラウンド項目"_s, QString(),
                u"ログイン時の起動設定は「一般」→「ログイン時に起動」で変更できます。"_s, m_loginBadge, this),
            17, this));
        rows->addWidget(SettingsRows::divider(this));

        // Download and check share one trailing slot; refresh() shows one of them at a time.
        auto* buttons = new QWidget(this);
        auto* buttonLayout = new QHBoxLayout(buttons);
        buttonLayout->setContentsMargins(0, 0, 0, 0);
        m_download = new VelmoraPrimaryButton(u"ダウンロード"_s, QString(), buttons);
        m_download->setObjectName(u"downloadButton"_s);
        connect(m_download, &QAbstractButton::clicked, this, [this] { m_model.download(); });
        m_check = new VelmoraSecondaryButton(u"確認"_s, QString(), buttons);
        m_check->setObjectName(u"updateCheckButton"_s);
        connect(m_check, &QAbstractButton::clicked, this, [this] { m_model.checkForUpdates(); });
        buttonLayout->addWidget(m_download);
        buttonLayout->addWidget(m_check);
        m_updateRow = SettingsRows::settingRow(QString(), QString(), buttons, this);
        m_updateRow->setObjectName(u"updateRow"_s);
        // Both labels are found by object name because settingRow() returns only the row. The
        // names must match those it assigns, and refresh() relies on both lookups having
        // succeeded.
        m_updateTitle = m_updateRow->findChild<VelmoraLabel*>(u"settingTitleLabel"_s);
        m_updateDetail = m_updateRow->findChild<VelmoraLabel*>(u"settingDetailLabel"_s);
        rows->addWidget(SettingsRows::padded(m_updateRow, 17, this));
        layout->addStretch();
    }

    // The badge and the update row are read separately; each is a snapshot that supplies all the
    // values for its part.
    void refresh() override
    {
        const SettingsModel::Badge badge = m_model.loginItemBadge();
        m_loginBadge->setText(badge.text);
        m_loginBadge->setRole(badge.color);

        const SettingsModel::UpdateRow row = m_model.updateRow();
        m_updateTitle->setText(row.title);
        m_updateDetail->setText(row.detail);
        // A check that finds an update hands its focus to the download that takes its place.
        m_download->setVisible(row.offersDownload);
        // The download button is made visible before this call because a hidden widget cannot take
        // the focus. While a download is offered, the check button is hidden and passed as
        // enabled; otherwise buttonEnabled decides.
        WorkFocus::set(*m_check, !row.offersDownload, row.offersDownload || row.buttonEnabled, m_download);
        // While the check button is hidden its title is left alone, and it is set again once the
        // button returns.
        if (!row.offersDownload) {
            m_check->setText(row.buttonTitle);
            m_check->updateGeometry();
        }
    }

private:
    // Laid out by hand because systemStatusRow() takes a plain value and a badge, while this row
    // needs a path shortened in the middle and a button at the end.
    QWidget* databaseRow()
    {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(new SettingsIconTile(u"cylinder.split.1x2"_sym, row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* label = new VelmoraLabel(u"データベース"_s, ThemeColor::TextPrimary, row);
        label->setFont(VelmoraTheme::ui(15, FontWeight::Semibold));
        texts->addWidget(label);
        // The path is read once, so a different path would appear only in a newly created block.
        auto* path = new MiddleElidedLabel(m_model.databasePath(), ThemeColor::TextSecondary, row);
        path->setObjectName(u"databasePathLabel"_s);
        path->setFont(VelmoraTheme::mono(12.5));
        texts->addWidget(path);
        // The stretch gives the texts all the width left by the tile and the button, and the path
        // is shortened to fit that width.
        layout->addLayout(texts, 1);
        auto* reveal = new VelmoraIconButton(PlatformWording::apply(u"データベースをFinderに表示"_s),
                                             u"arrow.up.right.square"_sym, row);
        reveal->setObjectName(u"revealDatabaseButton"_s);
        connect(reveal, &QAbstractButton::clicked, this, [this] { m_model.revealDatabase(); });
        layout->addWidget(reveal);
        return row;
    }

    VelmoraBadge* m_loginBadge;
    QWidget* m_updateRow;
    VelmoraLabel* m_updateTitle;
    VelmoraLabel* m_updateDetail;
    VelmoraPrimaryButton* m_download;
    VelmoraSecondaryButton* m_check;
};

} // namespace

// Stores a reference, so the model must outlive the block. refresh() is not called here because
// the derived part does not exist yet during base construction.
SettingsSectionBlock::SettingsSectionBlock(SettingsModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
}

// Returns a block owned by `parent`. A new Section value needs its own case here, since the lines
// after the switch use the block without a null check.
SettingsSectionBlock* SettingsSectionBlock::create(SettingsModel::Section section, SettingsModel& model,
                                                   QWidget* parent)
{
    SettingsSectionBlock* block = nullptr;
    switch (section) {
    case SettingsModel::Section::General:
        block = new GeneralBlock(model, parent);
        break;
    case SettingsModel::Section::Notifications:
        block = new NotificationsBlock(model, parent);
        break;
    case SettingsModel::Section::Data:
        block = new DataBlock(model, parent);
        break;
    case SettingsModel::Section::System:
        block = new SystemBlock(model, parent);
        break;
    }
    // The name is built from the section's raw value: "data" would give "dataSectionBlock".
    block->setObjectName(SettingsModel::info(section).rawValue + u"SectionBlock"_s);
    // Runs after the derived constructor has finished, when the virtual call reaches the right
    // override and its widgets exist.
    block->refresh();
    return block;
}

} // namespace velmora
