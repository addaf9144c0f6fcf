/*
 * Supplies the small widgets the detail sheets are assembled from, and the routines that empty or
 * refill a layout without losing keyboard focus. The factories return widgets without a parent, so
 * the caller must put them in a layout or give them one. The painted pieces look up their colours
 * at paint time. Refilling keeps the old widgets alive until the new ones stand and focus has
 * moved; only then are they disposed of.
 */
#include "ui/jobdetail/DetailParts.h"

#include "ui/kit/ScrollFocus.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraTheme.h"

#include <QLayout>
#include <QVariant>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

class SymbolWidget : public QWidget
{
public:
    SymbolWidget(QString name, qreal size, ThemeColor role)
        : m_name(std::move(name))
        , m_role(role)
    {
        // The box size is a fraction and widget sizes are whole pixels, hence the rounding.
        const int side = qRound(SymbolProvider::boxSize(size));
        setFixedSize(side, side);
        setProperty("symbol", m_name);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolProvider::paint(painter, QRectF(rect()), m_name, VelmoraTheme::color(m_role, this), FontWeight::Semibold);
    }

private:
    QString m_name;
    ThemeColor m_role;
};

class DetailHairline : public QWidget
{
public:
    DetailHairline(Qt::Orientation orientation, int length)
    {
        if (orientation == Qt::Horizontal) {
            setFixedHeight(1);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            // The length counts only for a vertical line; a horizontal one takes the width it is
            // given.
            setFixedSize(1, length);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VelmoraTheme::border(this));
    }
};

/** The item's widget, or the widgets of the layout it is, at any depth. */
QList<QWidget*> widgetsOf(QLayoutItem* item)
{
    if (QWidget* widget = item->widget()) {
        return {widget};
    }
    QList<QWidget*> widgets;
    if (QLayout* inner = item->layout()) {
        for (int i = 0; i < inner->count(); ++i) {
            widgets.append(widgetsOf(inner->itemAt(i)));
        }
    }
    return widgets;
}

/** `root` and its descendants named `name`, in creation order. */
QList<QWidget*> namesakes(QWidget* root, const QString& name)
{
    QList<QWidget*> found;
    if (root->objectName() == name) {
        found.append(root);
    }
    found.append(root->findChildren<QWidget*>(name));
    return found;
}

// The item must already be taken out of its layout. Its widget is hidden now but deleted only once
// control is back in the event loop, because the rebuild may have been started by a click on that
// very widget. A nested layout is emptied first, and deleting the item then deletes the layout
// itself.
void dispose(QLayoutItem* item)
{
    if (QWidget* widget = item->widget()) {
        widget->hide();
        widget->deleteLater();
    } else if (QLayout* inner = item->layout()) {
        DetailParts::clear(inner);
    }
    delete item;
}

class GlassBar : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Surfaces::glassBar(painter, QRectF(rect()), VelmoraTheme::glassTint(this), this);
    }
};

} // namespace

VelmoraLabel* DetailParts::label(const QString& text, qreal size, ThemeColor role, FontWeight weight, bool mono)
{
    auto* result = new VelmoraLabel(text, role);
    result->setFont(mono ? VelmoraTheme::mono(size, weight) : VelmoraTheme::ui(size, weight));
    return result;
}

// Upper-casing affects scripts that have case, so Japanese captions stay as they are. The font is
// copied, changed and set again, as a label's font cannot be edited in place.
VelmoraLabel* DetailParts::caption(const QString& text)
{
    VelmoraLabel* result = label(text.toUpper(), 11, ThemeColor::TextTertiary, FontWeight::Semibold);
    QFont font = result->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    result->setFont(font);
    return result;
}

QWidget* DetailParts::symbol(const QString& name, qreal size, ThemeColor role)
{
    return new SymbolWidget(name, size, role);
}

QWidget* DetailParts::hairline(Qt::Orientation orientation, int length)
{
    return new DetailHairline(orientation, length);
}

QWidget* DetailParts::glassBar()
{
    return new GlassBar;
}

// The name goes to the value label, not to the block. The expanding width lets several blocks in a
// row share the space.
QWidget* DetailParts::statRow(const QString& caption, const QString& value, bool mono, const QString& valueName)
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(DetailParts::caption(caption));
    VelmoraLabel* shown = label(value, 14.5, ThemeColor::TextPrimary, mono ? FontWeight::Medium : FontWeight::Semibold,
                                mono);
    shown->setObjectName(valueName);
    column->addWidget(shown);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return block;
}

// Calls the fill function once, before returning, so the caller can keep pointers to what it adds.
// Both scroll bars are off, but the content still scrolls.
QScrollArea* DetailParts::scrolledBody(const std::function<void(QVBoxLayout*)>& fill)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("inspectorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    ScrollFocus::follow(*scroll);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(19, 19, 19, 19);
    column->setSpacing(17);
    fill(column);
    scroll->setWidget(body);
    // setWidget turns the background on; the glass behind must show through.
    body->setAutoFillBackground(false);
    return scroll;
}

void DetailParts::clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        dispose(item);
    }
}

// Works in four steps: take the old items out, fill, find the new counterpart of the focused
// widget, dispose of the old. Fill must add to this same layout, since the counterpart is looked
// for only there.
void DetailParts::rebuildKeepingFocus(QLayout* layout, const std::function<void()>& fill)
{
    QWidget* host = layout->parentWidget();
    // Asks the window rather than the application, so the focus is known even while the window is
    // inactive. Without a host there is no focused widget, and the search below is skipped.
    QWidget* focused = host ? host->window()->focusWidget() : nullptr;
    QList<QLayoutItem*> old;
    while (QLayoutItem* item = layout->takeAt(0)) {
        old.append(item);
    }
    // Items taken from a layout leave their widgets with the same parent, so the old tree can
    // still be searched. This stays null when focus is elsewhere, and focus is then not touched.
    QWidget* oldHolder = nullptr;
    for (QLayoutItem* item : std::as_const(old)) {
        for (QWidget* widget : widgetsOf(item)) {
            if (focused && (widget == focused || widget->isAncestorOf(focused))) {
                oldHolder = widget;
            }
        }
    }
    fill();

    if (oldHolder && !focused->objectName().isEmpty()) {
        const QString name = focused->objectName();
        // A run's row is known by its run, which a new run moves down the list.
        const char* keyName = focused->property("runId").isValid() ? "runId" : "runPath";
        // Invalid when the focused widget carries neither property; it is then matched by its
        // place instead.
        const QVariant runId = focused->property(keyName);
        // Counts widgets of the same name inside the old holder: the third of three gives 2, and
        // the new widget at index 2 takes over.
        const qsizetype place = namesakes(oldHolder, name).indexOf(focused);
        QList<QWidget*> fresh;
        for (int i = 0; i < layout->count(); ++i) {
            for (QWidget* widget : widgetsOf(layout->itemAt(i))) {
                // The old ones are still up; the new ones would show on the next pass: show them now.
                if (host->isVisible() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                    // A widget that fill has shown or hidden itself is left as it is.
                    widget->show();
                }
                fresh.append(namesakes(widget, name));
            }
        }
        QWidget* successor = nullptr;
        for (QWidget* candidate : std::as_const(fresh)) {
            if (runId.isValid() && candidate->property(keyName) == runId) {
                successor = candidate;
            }
        }
        // Place is used only for widgets without a run. If a keyed run is gone, no successor is
        // picked, since the row now at its place stands for a different run.
        if (!successor && !runId.isValid() && place >= 0 && place < fresh.size()) {
            successor = fresh.at(place);
        }
        if (successor) {
            // Placed first, and given the focus before the old one hides, so Qt does not hand it to the next
            // control meanwhile.
            if (host->layout()) {
                host->layout()->activate();
            }
            successor->setFocus(Qt::OtherFocusReason);
        }
    }
    // Comes last because hiding a focused widget makes Qt pass the focus on by itself.
    for (QLayoutItem* item : std::as_const(old)) {
        dispose(item);
    }
}

} // namespace velmora
