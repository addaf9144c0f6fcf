#include "ui/mainwindow/SearchField.h"

#include "core/text/PlatformWording.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

namespace {

constexpr qreal kSearchSymbolSize = 13;
constexpr int kRadius = 12;
constexpr int kSearchPadding = 10;
constexpr int kSearchSpacing = 7;
// QLineEdit keeps this much room on each side of its text.
constexpr int kLineEditTextMargin = 2;

QString jobsPlaceholder()
{
    return QStringLiteral("ジョブ・オートメーションを検索");
}

QString servicesPlaceholder()
{
    return QStringLiteral("サービスを検索…");
}

int symbolSide()
{
    return static_cast<int>(SymbolProvider::boxSize(kSearchSymbolSize));
}

/** A symbol painted in a theme colour, so it follows a switch of light and dark. */
class SymbolGlyph : public QWidget
{
public:
    SymbolGlyph(const QString& symbol, ThemeColor role, FontWeight weight, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_role(role)
        , m_weight(weight)
    {
        setFixedSize(symbolSide(), symbolSide());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolProvider::paint(painter, rect(), m_symbol, VelmoraTheme::color(m_role, this), m_weight);
    }

private:
    QString m_symbol;
    ThemeColor m_role;
    FontWeight m_weight;
};

} // namespace

/** The trailing clear button; it never takes the focus, so a click leaves the caret in the field. */
class SearchClearButton : public QAbstractButton
{
public:
    explicit SearchClearButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("searchClearButton"));
        setAccessibleName(QStringLiteral("検索をクリア"));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setFixedSize(symbolSide(), symbolSide());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor tint = VelmoraTheme::textTertiary(this);
        if (isDown()) {
            tint = VelmoraTheme::textSecondary(this);
        }
        SymbolProvider::paint(painter, rect(), u"xmark.circle.fill"_sym, tint);
    }
};

/** The key-cap hint of the key that focuses the field. */
class SearchKeyHint : public QWidget
{
public:
    explicit SearchKeyHint(QWidget* parent)
        : QWidget(parent)
        , m_text(PlatformWording::apply(QStringLiteral("⌘K")))
    {
        setObjectName(QStringLiteral("searchKeyHint"));
        setAccessibleName(m_text);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetricsF metrics(font());
        setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * 5,
                     static_cast<int>(std::ceil(metrics.height())) + 2 * 1);
    }

    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, VelmoraTheme::surfaceMuted(this));
        painter.setFont(font());
        painter.setPen(VelmoraTheme::textTertiary(this));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    static QFont font() { return VelmoraTheme::mono(12, FontWeight::Medium); }

    QString m_text;
};

SearchField::SearchField(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("searchField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSearchPadding, 6, kSearchPadding, 6);
    row->setSpacing(kSearchSpacing);
    row->addWidget(new SymbolGlyph(u"magnifyingglass"_sym, ThemeColor::TextTertiary, FontWeight::Medium, this), 0,
                   Qt::AlignVCenter);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("searchLineEdit"));
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_edit->setFont(VelmoraTheme::ui(14.5));
    row->addWidget(m_edit, 1, Qt::AlignVCenter);

    m_clear = new SearchClearButton(this);
    connect(m_clear, &QAbstractButton::clicked, this, &SearchField::clearClicked);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    m_hint = new SearchKeyHint(this);
    row->addWidget(m_hint, 0, Qt::AlignVCenter);

    // "Ctrl+K" is wider than the key cap the field was measured for; rather than cut the placeholder, the
    // field grows by what both placeholders and the hint need beyond its usual width.
    const QFontMetricsF text(m_edit->font());
    const qreal placeholder =
        std::max(text.horizontalAdvance(jobsPlaceholder()), text.horizontalAdvance(servicesPlaceholder()));
    const qreal needed = 2 * kSearchPadding + symbolSide() + kSearchSpacing + placeholder + 2 * kLineEditTextMargin +
                         kSearchSpacing + m_hint->width();
    setFixedWidth(std::max(fieldWidth, static_cast<int>(std::ceil(needed)) + 1));

    connect(m_edit, &QLineEdit::textChanged, this, &SearchField::updateTrailing);
    setSearchesServices(false);
    updateTrailing();
}

QWidget* SearchField::clearButton() const
{
    return m_clear;
}

QWidget* SearchField::keyHint() const
{
    return m_hint;
}

void SearchField::setSearchesServices(bool services)
{
    m_edit->setPlaceholderText(services ? servicesPlaceholder() : jobsPlaceholder());
    m_edit->setAccessibleName(services ? QStringLiteral("サービスを検索") : QStringLiteral("ジョブとオートメーションを検索"));
    m_edit->setAccessibleDescription(services ? QStringLiteral("名前、launchdラベル、ポートで絞り込みます")
                                              : QStringLiteral("名前、スケジュール、作業フォルダで絞り込みます"));
}

void SearchField::setFocusedLook(bool focused)
{
    if (m_focusedLook != focused) {
        m_focusedLook = focused;
        update();
    }
}

void SearchField::updateTrailing()
{
    // Any text at all, blanks included, can be cleared; only an empty field shows the key.
    const bool hasText = !m_edit->text().isEmpty();
    m_clear->setVisible(hasText);
    m_hint->setVisible(!hasText);
}

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A field's edge must show against the bar it sits in; focus sets the 2 px ring inside it, as on every
    // other field (a 1 px edge in the focus colour stood out too little from the plain one).
    Surfaces::glass(painter, Surfaces::reserveBorder(rect()), kRadius, VelmoraTheme::glassTint(this),
                    VelmoraTheme::controlBorder(this), this);
    if (m_focusedLook) {
        Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), kRadius);
    }
}

} // namespace velmora
