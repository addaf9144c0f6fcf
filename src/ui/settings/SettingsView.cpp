/*
 * Assembles the settings dialog from a fixed rail on the left and a workspace with header,
 * scrolling pane and footer on the right. The dialog owns the model, and user input goes there
 * first: a rail entry calls selectSection(), and the model's sectionChanged signal then makes
 * showSection() replace the block in the pane. The changed signal leads to refresh(), which
 * updates the status, header and rail and passes the call on to the current block. Rail and
 * workspace must both be built before the first showSection(), because it writes to their widgets.
 */
#include "ui/settings/SettingsView.h"

#include "ui/kit/AccessibilityHidden.h"
#include "ui/kit/ScrollFocus.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraNavigationRow.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/settings/SettingsRows.h"
#include "ui/settings/SettingsSections.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

/**
 * The status text with line breaks allowed only after the particles "を" and "は": Japanese line
 * breaking may otherwise end a line inside a word ("スケジュー" / "ル中"). Word joiners hold the rest.
 */
QString breakAfterParticles(const QString& text)
{
    // At most one joiner follows each character, so twice the length is enough to avoid growing
    // the string.
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        out.append(c);
        const bool last = i + 1 == text.size();
        // A joiner goes between two characters unless the first is a particle or either is a
        // space, so spaces remain break points too. Nothing follows a high surrogate, as that
        // would split the pair. For "次はA中" joiners go after 次 and A but not after は or the final
        // 中, turning 4 characters into 6.
        if (!last && !c.isHighSurrogate() && c != u'を' && c != u'は' && !c.isSpace() && !text.at(i + 1).isSpace()) {
            out.append(QChar(0x2060));
        }
    }
    return out;
}

/** The flat glass background of the rail, header and footer. */
class GlassBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The tint is looked up on each paint and not stored, so a repaint uses the current one.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Surfaces::glassBar(painter, QRectF(rect()), VelmoraTheme::glassTint(this), this);
    }
};

/** The rounded glass surface that holds the section block. */
class GlassPane : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Surfaces::glass(painter, Surfaces::reserveBorder(QRectF(rect())), 14, VelmoraTheme::glassTint(this),
                        VelmoraTheme::border(this), this);
    }
};

/** The application's icon at 30 × 30 with rounded corners; a clock tile when the application has none. */
class AppIconTile : public QWidget
{
public:
    explicit AppIconTile(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(30, 30);
        // The tile is decoration; the name label beside it already carries the text for assistive
        // technology.
        AccessibilityHidden::hide(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // The clip is set before either branch draws, so the icon and the fallback get the same
        // rounded corners.
        clip.addRoundedRect(QRectF(rect()), 7, 7);
        painter.setClipPath(clip);
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) {
            icon.paint(&painter, rect());
            return;
        }
        // Reached only without an application icon. The inset of 6 on each side leaves the clock
        // 30 - 12 = 18 pixels.
        painter.fillRect(rect(), VelmoraTheme::accentIndigo(this));
        SymbolProvider::paint(painter, QRectF(rect()).adjusted(6, 6, -6, -6), u"clock"_sym,
                              VelmoraTheme::onAccent(this), FontWeight::Semibold);
    }
};

// A small filled circle whose colour follows the scheduler status passed in by the view's
// refresh().
class StatusDot : public QWidget
{
public:
    explicit StatusDot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(7, 7);
    }
    // Keeps the role and not a finished colour; paintEvent() resolves it, so the change shows with
    // the repaint requested here.
    void setRole(ThemeColor role)
    {
        m_role = role;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's default pen would draw a dark outline around the dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(VelmoraTheme::color(m_role, this));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    ThemeColor m_role = ThemeColor::TextTertiary;
};

} // namespace

/** A rail entry: symbol and title on the kit's navigation look; clicking or Space selects it. */
class SettingsRailButton : public VelmoraNavigationRow
{
public:
    SettingsRailButton(const SettingsModel::SectionInfo& info, std::function<void()> activate, QWidget* parent)
        : VelmoraNavigationRow(parent)
        , m_info(info)
        , m_activate(std::move(activate))
    {
        setObjectName(info.rawValue + u"RailButton"_s);
        setFixedHeight(41);
        // Keyboard focus only: a click selects without leaving a focus ring behind.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(info.title);
        // QWidget::update has several overloads; qOverload<>() selects the one without arguments.
        connect(this, &VelmoraNavigationRow::lookChanged, this, qOverload<>(&QWidget::update));
    }

    // Selection is otherwise visible only through the painting, so it is also put into the
    // accessible description and cleared again when another entry is chosen.
    void setChosen(bool selected)
    {
        setSelected(selected);
        setAccessibleDescription(selected ? u"選択中"_s : QString());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first, since the symbol and title have to lie on top of its look.
        VelmoraNavigationRow::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = contentColor();
        const qreal side = SymbolProvider::boxSize(14.5);
        // The symbol is centred in a slot 16 wide that starts at 12, so titles line up whatever
        // the size of the symbol's box.
        SymbolProvider::paint(painter, QRectF(12 + (16 - side) / 2, (height() - side) / 2, side, side),
                              m_info.systemImage, ink, FontWeight::Semibold);
        painter.setPen(ink);
        painter.setFont(VelmoraTheme::ui(14.5, isSelected() ? FontWeight::Semibold : FontWeight::Medium));
        // The title starts at 12 + 16 + 11 = 39 and leaves 12 free on the right. In the rail of
        // 202 with side margins of 12 a button is 178 wide, which leaves 178 - 39 - 12 = 127 for
        // the title.
        painter.drawText(QRectF(12 + 16 + 11, 0, width() - 39 - 12, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_info.title);
        if (hasFocus() && m_keyboardFocus) {
            painter.setPen(QPen(VelmoraTheme::info(this), 2));
            painter.setBrush(Qt::NoBrush);
            // A pen of width 2 is centred on its path, so the inset of 1 keeps the whole ring
            // inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        // The ring marks where the keyboard is, not the sheet's first focus when it opens.
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        VelmoraNavigationRow::focusInEvent(event);
        update();
    }

    // Clearing the flag means that focus coming back for another reason, such as the window being
    // activated again, shows no ring until the keyboard moves it.
    void focusOutEvent(QFocusEvent* event) override
    {
        m_keyboardFocus = false;
        VelmoraNavigationRow::focusOutEvent(event);
        update();
    }

    // Acts on release and only inside the button, so a press can be called off by dragging away
    // first.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_activate();
        }
    }

    // Return and Enter stop here as well; passed on, they could reach the dialog and trigger its
    // default button. Other keys, Escape among them, go on to the base class.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_activate();
            return;
        }
        VelmoraNavigationRow::keyPressEvent(event);
    }

private:
    // A copy, so the button does not depend on the lifetime of the object it was built from.
    SettingsModel::SectionInfo m_info;
    // Called without a check for empty, so the constructor must be given a callable.
    std::function<void()> m_activate;
    bool m_keyboardFocus = false;
};

// The model is a child of the dialog and is created before any widget, because the build functions
// already read from it.
SettingsView::SettingsView(SettingsModel::Dependencies dependencies, QWidget* parent)
    : QDialog(parent)
    , m_model(new SettingsModel(std::move(dependencies), this))
{
    setObjectName(u"settingsView"_s);
    setWindowTitle(u"設定"_s);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(680, 520);
    setMaximumSize(820, 700);
    resize(740, 600);
    m_model->setDialog(this);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildRail());
    auto* railEdge = SettingsRows::divider(this);
    railEdge->setFixedSize(1, QWIDGETSIZE_MAX);
    railEdge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    root->addWidget(railEdge);
    // The workspace takes all the width the rail does not use: at the initial 740 that is 740 -
    // 202 - 1 = 537.
    root->addWidget(buildWorkspace(), 1);

    connect(m_model, &SettingsModel::changed, this, &SettingsView::refresh);
    connect(m_model, &SettingsModel::sectionChanged, this, &SettingsView::showSection);
    // With the model as context object, the connection ends when the model is destroyed, so the
    // captured pointer cannot be used after that. State changes other than becoming active are
    // ignored.
    connect(qApp, &QGuiApplication::applicationStateChanged, m_model, [model = m_model](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            model->applicationBecameActive();
        }
    });
    // Comes last because it fills the header, rail and pane made above; the model's signals do not
    // have to fire for the first section to appear.
    showSection();
}

SettingsView::~SettingsView() = default;

// The block is replaced whenever the section changes, so callers should ask again and not keep the
// pointer.
QWidget* SettingsView::sectionBlock() const
{
    return m_block;
}

// Creates the rail with its buttons and the status row, but leaves selection and status text to
// refresh().
QWidget* SettingsView::buildRail()
{
    auto* rail = new GlassBar(this);
    rail->setObjectName(u"settingsRail"_s);
    rail->setFixedWidth(202);
    auto* layout = new QVBoxLayout(rail);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* identity = new QHBoxLayout;
    identity->setContentsMargins(19, 26, 19, 22);
    identity->setSpacing(10);
    identity->addWidget(new AppIconTile(rail));
    auto* name = new VelmoraLabel(u"Velmora"_s, ThemeColor::TextPrimary, rail);
    name->setFont(VelmoraTheme::ui(17, FontWeight::Semibold));
    identity->addWidget(name, 1);
    layout->addLayout(identity);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->setSpacing(4);
    for (const SettingsModel::SectionInfo& info : SettingsModel::sections()) {
        // The section is captured by value because `info` refers to an element of the loop. The
        // click only informs the model; the rail's look follows from the model's signals.
        auto* button = new SettingsRailButton(info, [this, section = info.section] { m_model->selectSection(section); },
                                              rail);
        // Appended in the order of sections(), which refresh() relies on when it pairs buttons and
        // sections by index.
        m_railButtons.append(button);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    layout->addStretch(1);

    layout->addWidget(SettingsRows::divider(rail));
    auto* status = new QWidget(rail);
    status->setObjectName(u"schedulerStatusRow"_s);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(19, 19, 19, 19);
    statusLayout->setSpacing(7);
    m_statusDot = new StatusDot(status);
    statusLayout->addWidget(m_statusDot);
    m_statusLabel = new VelmoraLabel(QString(), ThemeColor::TextSecondary, status);
    m_statusLabel->setObjectName(u"schedulerStatusLabel"_s);
    m_statusLabel->setFont(VelmoraTheme::ui(12.5, FontWeight::Medium));
    m_statusLabel->setWordWrap(true);
    // Limits the status to two lines with 2 pixels to spare: a line spacing of 16 gives 34. The
    // font has to be set first, since the limit is computed from its metrics.
    m_statusLabel->setMaximumHeight(2 * m_statusLabel->fontMetrics().lineSpacing() + 2);
    statusLayout->addWidget(m_statusLabel, 1);
    layout->addWidget(status);
    return rail;
}

// Header and footer keep their height while the scroll area between them takes the rest. The pane
// starts empty, and showSection() fills it through m_paneLayout.
QWidget* SettingsView::buildWorkspace()
{
    auto* workspace = new QWidget(this);
    auto* layout = new QVBoxLayout(workspace);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new GlassBar(workspace);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 20, 20, 20);
    m_headerTitle = new VelmoraLabel(QString(), ThemeColor::TextPrimary, header);
    m_headerTitle->setObjectName(u"settingsHeaderTitle"_s);
    m_headerTitle->setFont(VelmoraTheme::ui(17, FontWeight::Semibold));
    headerLayout->addWidget(m_headerTitle, 1);
    auto* close = new VelmoraCloseButton(header);
    close->setObjectName(u"closeButton"_s);
    // Closing goes through reject(), the same route QDialog uses for Escape.
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    headerLayout->addWidget(close);
    layout->addWidget(header);
    layout->addWidget(SettingsRows::divider(workspace));

    auto* scroll = new QScrollArea(workspace);
    scroll->setObjectName(u"settingsScrollArea"_s);
    // Lets the content follow the viewport's width, which it must do because the horizontal scroll
    // bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    ScrollFocus::follow(*scroll);
    // Created without a parent because setWidget() takes ownership.
    auto* scrolled = new QWidget;
    auto* scrolledLayout = new QVBoxLayout(scrolled);
    scrolledLayout->setContentsMargins(20, 20, 20, 20);
    m_pane = new GlassPane(scrolled);
    m_pane->setObjectName(u"settingsPane"_s);
    m_paneLayout = new QVBoxLayout(m_pane);
    m_paneLayout->setContentsMargins(0, 0, 0, 0);
    scrolledLayout->addWidget(m_pane);
    // Keeps the pane at its own height at the top when the section is shorter than the viewport.
    scrolledLayout->addStretch(1);
    scroll->setWidget(scrolled);
    // The scroll area fills its widget with the palette's window colour; the sheet's own background shows instead.
    scrolled->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    layout->addWidget(SettingsRows::divider(workspace));

    auto* footer = new GlassBar(workspace);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(20, 12, 20, 12);
    // The text is read once and refresh() leaves it alone.
    auto* version = new VelmoraLabel(m_model->footerText(), ThemeColor::TextSecondary, footer);
    version->setObjectName(u"versionLabel"_s);
    version->setFont(VelmoraTheme::mono(12.5));
    footerLayout->addWidget(version);
    footerLayout->addStretch(1);
    layout->addWidget(footer);
    return workspace;
}

// Runs once from the constructor, when there is no old block yet, and again for each section
// change.
void SettingsView::showSection()
{
    // A new block per section, never the old one changed in place.
    if (m_block) {
        // The old block leaves the layout and is hidden at once, since deleteLater() waits for the
        // event loop and it would otherwise still show beside the new one. The delay also keeps it
        // alive if one of its own signals led to the change.
        m_paneLayout->removeWidget(m_block);
        m_block->hide();
        m_block->deleteLater();
    }
    m_block = SettingsSectionBlock::create(m_model->selectedSection(), *m_model, m_pane);
    m_paneLayout->addWidget(m_block);
    // A child created under a parent that is already visible starts hidden, so it is shown
    // explicitly.
    m_block->show();
    // create() has refreshed the block already; this call brings the header title and the rail
    // selection to the new section.
    refresh();
}

// Reads everything from the model again and keeps no state of its own, so repeated calls are
// harmless.
void SettingsView::refresh()
{
    const SettingsModel::Badge status = m_model->schedulerStatus();
    // The cast holds because buildRail() stores a StatusDot in this member.
    static_cast<StatusDot*>(m_statusDot)->setRole(status.color);
    m_statusLabel->setText(breakAfterParticles(status.text));
    // The row gets the plain text, so assistive technology does not meet the inserted word
    // joiners.
    m_statusLabel->parentWidget()->setAccessibleName(status.text);
    m_headerTitle->setText(SettingsModel::info(m_model->selectedSection()).title);
    for (int i = 0; i < m_railButtons.size(); ++i) {
        // Button and section are matched by index, so sections() must keep the order and length it
        // had in buildRail(). Each button is set, which also clears the previous choice.
        m_railButtons.at(i)->setChosen(SettingsModel::sections().at(i).section == m_model->selectedSection());
    }
    if (m_block) {
        m_block->refresh();
    }
}

// Show events can arrive more than once, for example after the dialog is hidden and shown again;
// the flag makes appeared() run only for the first.
void SettingsView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        m_model->appeared();
    }
}

// Fills the whole dialog first; the bars and the pane then paint over it, and the scroll area lets
// it show through between them.
void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VelmoraTheme::bg(this));
}

} // namespace velmora
