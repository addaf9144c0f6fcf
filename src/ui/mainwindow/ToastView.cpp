#include "ui/mainwindow/ToastView.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTextLayout>
#include <QVariantAnimation>

namespace velmora {

namespace {

bool& animationsEnabled()
{
    static bool enabled = true;
    return enabled;
}

constexpr int kSideRoom = 24;
constexpr int kSlideDistance = 24;
constexpr qreal kCardRadius = 14;

QFont textFont()
{
    return VelmoraTheme::ui(14.5, FontWeight::Medium);
}

// The text laid out in `width`, cut after `maxLines` lines with an ellipsis on the last one.
// Where a wrapped Japanese line reads best when broken: after a separator or closing bracket, at a blank,
// or before an opening bracket. Breaking anywhere else can split a word ("削" / "除").
bool isPhraseBoundary(const QString& text, qsizetype breakAt)
{
    if (breakAt <= 0 || breakAt >= text.size()) {
        return false;
    }
    static const QString after = QStringLiteral("・·、。，」』）) ");
    static const QString before = QStringLiteral("「『（( ");
    return after.contains(text.at(breakAt - 1)) || before.contains(text.at(breakAt));
}

/** The length of the one line that fits `width` from `start`, as the text engine would break it. */
qsizetype naturalLineLength(const QString& text, qsizetype start, const QFont& font, int width)
{
    QTextLayout layout(text.mid(start), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    qsizetype length = text.size() - start;
    if (line.isValid()) {
        line.setLineWidth(width);
        length = std::max<qsizetype>(1, line.textLength());
    }
    layout.endLayout();
    return length;
}

QString elideToLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size() && lines.size() < maxLines) {
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(start).simplified();
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        qsizetype length = naturalLineLength(text, start, font, width);
        if (start + length < text.size()) {
            // Pull the break back to the last phrase boundary, unless that leaves the line mostly empty.
            for (qsizetype end = start + length; end > start + length * 2 / 5; --end) {
                if (isPhraseBoundary(text, end)) {
                    length = end - start;
                    break;
                }
            }
        }
        lines.append(text.mid(start, length).trimmed());
        start += length;
    }
    return lines.join(u'\n');
}

/** The undo action: the title in the info colour, no frame. */
class UndoTextButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;

    QSize sizeHint() const override
    {
        // Room around the title for the focus ring.
        const QFontMetrics metrics(VelmoraTheme::ui(14.5, FontWeight::Semibold));
        return {metrics.horizontalAdvance(text()) + 14, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(VelmoraTheme::ui(14.5, FontWeight::Semibold));
        QColor color = VelmoraTheme::info(this);
        if (isDown()) {
            color = VelmoraTheme::withOpacity(color, 0.7);
        }
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), 6);
        }
    }
};

/** The close cross: the "xmark" symbol at 11 px, semibold, in the tertiary text colour. */
class CloseCrossButton : public QAbstractButton
{
public:
    explicit CloseCrossButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setProperty("symbolName", u"xmark"_sym);
    }

    QSize sizeHint() const override
    {
        // The cross with room around it for the focus ring.
        const int side = int(SymbolProvider::boxSize(11)) + 2 * kRingRoom;
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF box = QRectF(rect()).adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom);
        SymbolProvider::paint(painter, box, u"xmark"_sym, VelmoraTheme::textTertiary(this), FontWeight::Semibold);
        if (hasFocus()) {
            Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), width() / 2.0);
        }
    }

private:
    static constexpr int kRingRoom = 5;
};

} // namespace

ToastView::ToastView(ToastCenter& center, QWidget* host)
    : QWidget(host)
    , m_center(center)
    , m_host(host)
{
    setObjectName(QStringLiteral("toastCard"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleDescription(QStringLiteral("通知"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(17, 12, 17, 12);
    row->setSpacing(12);

    m_dot = new QWidget(this);
    m_dot->setFixedSize(7, 7);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);

    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("toastTextLabel"));
    m_textLabel->setTextFormat(Qt::PlainText);
    m_textLabel->setFont(textFont());
    m_textLabel->setWordWrap(true);
    row->addWidget(m_textLabel, 1, Qt::AlignVCenter);

    m_divider = new QWidget(this);
    m_divider->setFixedSize(1, 17);
    row->addWidget(m_divider, 0, Qt::AlignVCenter);

    m_undoButton = new UndoTextButton(this);
    m_undoButton->setObjectName(QStringLiteral("toastUndoButton"));
    m_undoButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_undoButton, 0, Qt::AlignVCenter);
    connect(m_undoButton, &QAbstractButton::clicked, this, [this] { m_center.undoCurrent(); });

    m_closeButton = new CloseCrossButton(this);
    m_closeButton->setObjectName(QStringLiteral("toastCloseButton"));
    m_closeButton->setAccessibleName(QStringLiteral("通知を閉じる"));
    m_closeButton->setToolTip(QStringLiteral("通知を閉じる"));
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { m_center.dismiss(); });

    // One Ctrl+Z binding per window: enabled only while the toast offers an undo, else it would make
    // any other binding of the key ambiguous.
    m_undoShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), host, nullptr, nullptr, Qt::WindowShortcut);
    m_undoShortcut->setObjectName(QStringLiteral("toastUndoShortcut"));
    m_undoShortcut->setEnabled(false);
    connect(m_undoShortcut, &QShortcut::activated, this, [this] { m_center.undoCurrent(); });

    m_transition = new QVariantAnimation(this);
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    m_transition->setDuration(260);
    m_transition->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal progress = value.toReal();
        const QRect target = finalGeometry();
        move(target.topLeft() + QPoint(0, int((1.0 - progress) * kSlideDistance)));
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect())) {
            fade->setOpacity(progress);
        }
    });
    connect(m_transition, &QVariantAnimation::finished, this, [this] {
        if (m_leaving) {
            leave();
            setAttribute(Qt::WA_TransparentForMouseEvents, false);
        } else {
            applyShadow();
        }
    });

    host->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now && isAncestorOf(now) && !(old && isAncestorOf(old))) {
            m_focusBefore = old;
        }
    });
    connect(&m_center, &ToastCenter::currentChanged, this, &ToastView::sync);
    applyShadow();
    hide();
    sync();
}

void ToastView::setAnimationsEnabled(bool enabled)
{
    animationsEnabled() = enabled;
}

QString ToastView::shownText() const
{
    return m_textLabel->text();
}

void ToastView::sync()
{
    const auto& current = m_center.current();
    m_undoShortcut->setEnabled(m_center.currentHasUndo());
    if (!current) {
        if (isVisible() && !m_leaving) {
            // Gone at once for the pointer; only the picture fades.
            setAttribute(Qt::WA_TransparentForMouseEvents, true);
            animate(false);
        }
        return;
    }
    const bool hasUndo = static_cast<bool>(current->undo);
    m_divider->setVisible(hasUndo);
    m_undoButton->setVisible(hasUndo);
    m_undoButton->setText(current->undoTitle);
    m_undoButton->setAccessibleName(current->undoTitle);
    setAccessibleName(current->text);
    place();
    update();
    if (!isVisible() || m_leaving) {
        // A replacement while shown updates the card in place; only appearing is animated.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        animate(true);
    }
}

QRect ToastView::finalGeometry() const
{
    if (!m_host) {
        return geometry();
    }
    const QSize size = sizeHint().boundedTo(QSize(std::max(m_host->width() - 2 * kSideRoom, 120), 400));
    const int x = (m_host->width() - size.width()) / 2;
    const int y = m_host->height() - bottomMargin - size.height();
    return {QPoint(x, y), size};
}

void ToastView::place()
{
    const auto& current = m_center.current();
    if (!current || !m_host) {
        return;
    }
    // Room for the text: the window's width less the side margins, less everything beside the text. The
    // card is as wide as its content needs within that.
    const int cardWidth = std::max(m_host->width() - 2 * kSideRoom, 120);
    int besides = 17 + 17 + m_dot->width() + 12 + m_closeButton->sizeHint().width() + 12;
    if (current->undo) {
        besides += m_divider->width() + 12 + m_undoButton->sizeHint().width() + 12;
    }
    const int textRoom = std::max(cardWidth - besides, 40);
    const QFontMetrics metrics(textFont());
    const QString shown = elideToLines(current->text, textFont(), textRoom, 2);
    m_textLabel->setText(shown);
    int textWidth = 0;
    for (const QString& line : shown.split(u'\n')) {
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    }
    m_textLabel->setFixedWidth(std::min(textWidth + 2, textRoom));
    layout()->activate();
    adjustSize();
    if (m_transition->state() != QAbstractAnimation::Running) {
        setGeometry(finalGeometry());
    }
    raise();
}

void ToastView::animate(bool appearing)
{
    m_leaving = !appearing;
    m_transition->stop();
    if (appearing) {
        setGeometry(finalGeometry());
        show();
        raise();
    }
    if (!animationsEnabled()) {
        if (appearing) {
            applyShadow();
        } else {
            leave();
            setAttribute(Qt::WA_TransparentForMouseEvents, false);
        }
        return;
    }
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    m_transition->setDirection(appearing ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_transition->start();
}

void ToastView::applyShadow()
{
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, int(0.18 * 255)));
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 5);
    setGraphicsEffect(shadow);
}

bool ToastView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize && m_center.current()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastView::paintEvent(QPaintEvent*)
{
    const auto& current = m_center.current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The stronger border keeps the card apart from a dark window, where its fill is nearly the background.
    Surfaces::glass(painter, Surfaces::reserveBorder(rect()), kCardRadius, VelmoraTheme::glassTint(this),
                    VelmoraTheme::borderStrong(this), this);

    QColor dot = VelmoraTheme::info(this);
    if (current && current->kind == ToastMessage::Kind::Success) {
        dot = VelmoraTheme::success(this);
    } else if (current && current->kind == ToastMessage::Kind::Danger) {
        dot = VelmoraTheme::danger(this);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(m_dot->geometry()));
    if (m_divider->isVisible()) {
        painter.fillRect(m_divider->geometry(), VelmoraTheme::border(this));
    }

    QPalette palette = m_textLabel->palette();
    palette.setColor(QPalette::WindowText, VelmoraTheme::textPrimary(this));
    m_textLabel->setPalette(palette);
}

void ToastView::leave()
{
    // A button pressed from the keyboard goes with the toast, and nothing takes its place: the keys go back to
    // where they came from instead of to whatever control comes next in the chain.
    if (QWidget* focused = window()->focusWidget(); focused && isAncestorOf(focused)) {
        QWidget* back = m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled() && !isAncestorOf(m_focusBefore)
                            ? m_focusBefore.data()
                            : m_host.data();
        if (back) {
            back->setFocus(Qt::OtherFocusReason);
        }
    }
    hide();
}

ToastView* velmoraToastOverlay(QWidget* host, ToastCenter& center)
{
    return new ToastView(center, host);
}

} // namespace velmora
