/*
 * Shows one log stream in a body between a header of controls and a footer of status, and keeps
 * all of them in step with a set of state fields. Setters store a value and then call
 * refreshBody() and/or refreshControls(), which derive what the widgets show from the fields. The
 * caller's text is held in m_text; m_output is the form shown and copied, either the raw text or
 * its readable version. Small texts are converted and laid out at once, while large ones go
 * through prepareOffThread(), whose result replaces the old output in one step when it is done.
 * Until then m_preparing is set and the earlier rows stay. A run number and a cancel flag keep
 * outdated runs from reaching the widgets.
 */
#include "ui/kit/VelmoraLogViewer.h"

#include "core/concurrency/WorkerRelease.h"
#include "core/text/LogPresentation.h"
#include "core/present/log/LogViewerText.h"
#include "ui/kit/VelmoraLogPicker.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraCheckBox.h"
#include "ui/kit/VelmoraIconButton.h"
#include "ui/kit/VelmoraLogTextView.h"
#include "ui/kit/VelmoraSpinner.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/kit/WorkFocus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

const QString kCopyTitle = QStringLiteral("ログをコピー");
const QString kCopiedTitle = QStringLiteral("コピー済み");

/**
 * The output's rounded, opaque backing with a hairline edge; the focus ring of the text view in it, which lets
 * the backing show through.
 */
class LogBodyFrame : public QWidget
{
public:
    explicit LogBodyFrame(QWidget* parent)
        : QWidget(parent)
    {
        // The ring is painted by this frame, not by the focused child, so a focus move has to
        // repaint the frame. The signal covers the whole application; moves with neither end
        // inside the frame are ignored.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if ((old && isAncestorOf(old)) || (now && isAncestorOf(now))) {
                update();
            }
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Surfaces::solidSurface(painter, Surfaces::reserveBorder(rect()), 12, VelmoraTheme::border(this), this);
        if (const QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
            Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), 12);
        }
    }
};

/** A symbol in a theme colour, e.g. the warning triangle before an error. */
class SymbolMark : public QWidget
{
public:
    SymbolMark(QString symbol, ThemeColor color, qreal textSize, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_color(color)
    {
        // The cast cuts a fractional box size down to whole pixels.
        const int side = int(SymbolProvider::boxSize(textSize));
        setFixedSize(side, side);
        setProperty("symbolName", m_symbol);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolProvider::paint(painter, QRectF(rect()), m_symbol, VelmoraTheme::color(m_color, this));
    }

private:
    QString m_symbol;
    ThemeColor m_color;
};

/** The options menu's "…" button: the symbol alone, in the header's info tint, no menu arrow. */
class OptionsMenuButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor tint = VelmoraTheme::info(this);
        SymbolProvider::paint(painter, QRectF(rect()), u"ellipsis"_sym,
                              isDown() ? VelmoraTheme::withOpacity(tint, 0.7) : tint);
        if (hasFocus()) {
            Surfaces::focusRing(painter, QRectF(rect()), tint, 6);
        }
    }
};

/** "最新へ移動": a flat text button, with the focus ring the platform's flat button leaves out. */
class JumpButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The button paints itself first, so the ring lies on top of it.
        QPushButton::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(this);
            Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), 6);
        }
    }
};

QLabel* makeLabel(const QString& objectName, qreal size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Without this QLabel guesses the format, and an error message holding something like "<b>"
    // would be rendered as markup instead of shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(VelmoraTheme::ui(size));
    return label;
}

VelmoraSpinner* makeSpinner(const QString& objectName, int size, QWidget* parent)
{
    auto* spinner = new VelmoraSpinner(size, parent);
    spinner->setObjectName(objectName);
    return spinner;
}

VelmoraIconButton* makeIconButton(const QString& objectName, const QString& title, const QString& symbol,
                                  QWidget* parent)
{
    auto* button = new VelmoraIconButton(title, symbol, parent);
    button->setObjectName(objectName);
    return button;
}

void setForeground(QWidget* widget, const QColor& color)
{
    // Starts from the widget's current palette so that its other roles survive. Three roles are
    // set because labels and buttons take their text colour from different ones.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

// Builds the column from top to bottom: header, error row, body, footer, note. The text view is
// not made here; ensureTextView() adds it once there is output to show or a large text to lay out.
VelmoraLogViewer::VelmoraLogViewer(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("logViewer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    buildHeader(column);

    m_errorRow = new QWidget(this);
    auto* errorColumn = new QVBoxLayout(m_errorRow);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(4);
    auto* errorLine = new QHBoxLayout;
    errorLine->setSpacing(6);
    errorLine->addWidget(new SymbolMark(u"exclamationmark.triangle"_sym, ThemeColor::Danger, 13, m_errorRow), 0,
                         Qt::AlignTop);
    m_errorLabel = makeLabel(QStringLiteral("logErrorLabel"), 13, m_errorRow);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_errorLabel->setWordWrap(true);
    errorLine->addWidget(m_errorLabel, 1);
    m_errorHintLabel = makeLabel(QStringLiteral("logErrorHintLabel"), 12.5, m_errorRow);
    errorColumn->addLayout(errorLine);
    errorColumn->addWidget(m_errorHintLabel);
    column->addWidget(m_errorRow);

    m_body = new LogBodyFrame(this);
    m_body->setObjectName(QStringLiteral("logBody"));
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_bodyLayout = new QVBoxLayout(m_body);
    // Leaves one pixel on each side so that the text view does not cover the edge painted by the
    // frame.
    m_bodyLayout->setContentsMargins(1, 1, 1, 1);
    m_emptyState = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(m_emptyState);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch();
    m_bodySpinner = makeSpinner(QStringLiteral("logLoadingIndicator"), 16, m_emptyState);
    emptyColumn->addWidget(m_bodySpinner, 0, Qt::AlignHCenter);
    m_emptyLabel = makeLabel(QStringLiteral("logEmptyLabel"), 14, m_emptyState);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyLabel, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_bodyLayout->addWidget(m_emptyState);
    column->addWidget(m_body, 1);

    buildFooter(column);

    m_noteLabel = makeLabel(QStringLiteral("logNoteLabel"), 12, this);
    m_noteLabel->setWordWrap(true);
    column->addWidget(m_noteLabel);

    // These four come last and in this order: refreshBody() reads the output, and
    // refreshControls() reads the size text and touches widgets from the header, error row, footer
    // and note, so all of them must exist by now.
    m_sizeText = LogPresentation::byteCount(m_text);
    recomputeOutput();
    refreshBody();
    refreshControls();
}

// Tells a running preparation to stop at its next check but does not wait for it. The work holds
// its own copies of the texts and shares the flag, so it uses nothing of this object.
VelmoraLogViewer::~VelmoraLogViewer()
{
    if (m_preparationCancelled) {
        m_preparationCancelled->store(true);
    }
    WorkerRelease::drop(std::move(m_text));
    WorkerRelease::drop(std::move(m_output));
}

void VelmoraLogViewer::buildHeader(QVBoxLayout* column)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(8);

    m_picker = new VelmoraLogPicker(this);
    // A choice in the picker goes straight to changeStream(). The signal is emitted last, so a
    // listener that answers with setText() finds the new stream already in place.
    connect(m_picker, &VelmoraLogPicker::selectionChanged, this, [this](LogStream stream) {
        changeStream(stream);
        emit streamChanged(stream);
    });
    header->addWidget(m_picker);
    header->addSpacing(8);
    header->addStretch(1);

    m_wrapCheck = new VelmoraCheckBox(QStringLiteral("折り返し"), this);
    m_wrapCheck->setObjectName(QStringLiteral("wrapCheckBox"));
    m_wrapCheck->setFont(VelmoraTheme::ui(13));
    // Set before the connection is made: a toggle here would run setWrap(), and through it
    // refreshControls(), while most of the widgets are still missing. The live check box below
    // follows the same order.
    m_wrapCheck->setChecked(m_wrap);
    connect(m_wrapCheck, &QCheckBox::toggled, this, &VelmoraLogViewer::setWrap);
    header->addWidget(m_wrapCheck);

    m_liveCheck = new VelmoraCheckBox(QStringLiteral("ライブ"), this);
    m_liveCheck->setObjectName(QStringLiteral("liveCheckBox"));
    m_liveCheck->setFont(VelmoraTheme::ui(13));
    m_liveCheck->setToolTip(QStringLiteral("自動で更新します。オフにすると更新を一時停止します。"));
    m_liveCheck->setChecked(m_live);
    // Handles the user's toggle. setLive() blocks the check box's signals, so a change made by the
    // caller does not come back as liveChanged.
    connect(m_liveCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_live = on;
        refreshControls();
        emit liveChanged(on);
    });
    header->addWidget(m_liveCheck);

    m_optionsButton = new OptionsMenuButton(this);
    m_optionsButton->setObjectName(QStringLiteral("logOptionsButton"));
    m_optionsButton->setAccessibleName(QStringLiteral("ログ表示オプション"));
    m_optionsButton->setFixedSize(22, 30);
    m_optionsButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_optionsButton);
    m_rawAction = menu->addAction(QStringLiteral("未加工の出力を表示"));
    m_rawAction->setObjectName(QStringLiteral("rawOutputAction"));
    m_rawAction->setCheckable(true);
    connect(m_rawAction, &QAction::toggled, this, &VelmoraLogViewer::setRaw);
    m_followAction = menu->addAction(QStringLiteral("最新の出力を追う"));
    m_followAction->setObjectName(QStringLiteral("followTailAction"));
    connect(m_followAction, &QAction::triggered, this, &VelmoraLogViewer::followTail);
    m_optionsButton->setMenu(menu);
    header->addWidget(m_optionsButton);

    m_copyButton = makeIconButton(QStringLiteral("copyLogButton"), kCopyTitle, u"doc.on.doc"_sym, this);
    connect(m_copyButton, &QAbstractButton::clicked, this, &VelmoraLogViewer::copy);
    header->addWidget(m_copyButton);

    m_refreshButton =
        makeIconButton(QStringLiteral("refreshLogButton"), QStringLiteral("ログを更新"), u"arrow.clockwise"_sym, this);
    // The click is passed on as a signal; nothing is loaded here. The caller brings the new text
    // through setText().
    connect(m_refreshButton, &QAbstractButton::clicked, this, &VelmoraLogViewer::refreshRequested);
    header->addWidget(m_refreshButton);

    column->addLayout(header);
}

void VelmoraLogViewer::buildFooter(QVBoxLayout* column)
{
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_footerSpinner = makeSpinner(QStringLiteral("logFooterLoadingIndicator"), 10, this);
    footer->addWidget(m_footerSpinner);
    m_updatedLabel = makeLabel(QStringLiteral("logUpdatedLabel"), 12, this);
    footer->addWidget(m_updatedLabel);
    m_pausedLabel = makeLabel(QStringLiteral("logPausedLabel"), 12, this);
    m_pausedLabel->setText(QStringLiteral("· 一時停止中"));
    footer->addWidget(m_pausedLabel);
    footer->addStretch(1);
    auto* jump = new JumpButton(QStringLiteral("最新へ移動"), this);
    jump->setObjectName(QStringLiteral("jumpToLatestButton"));
    jump->setFlat(true);
    jump->setFont(VelmoraTheme::ui(12));
    jump->setCursor(Qt::PointingHandCursor);
    connect(jump, &QPushButton::clicked, this, &VelmoraLogViewer::followTail);
    m_jumpButton = jump;
    footer->addWidget(m_jumpButton);
    m_sizeLabel = makeLabel(QStringLiteral("logSizeLabel"), 12, this);
    footer->addWidget(m_sizeLabel);
    column->addLayout(footer);
}

// Setting the stream already shown changes nothing, so the text view keeps its selection and
// scroll position. changeStream() would throw them away.
void VelmoraLogViewer::setStream(LogStream stream)
{
    if (stream == m_stream) {
        return;
    }
    changeStream(stream);
}

void VelmoraLogViewer::changeStream(LogStream stream)
{
    m_stream = stream;
    m_picker->setSelection(stream);
    // The view of the other stream starts afresh: a new text view, following, no confirmation.
    delete m_textView;
    // m_text and m_output are left alone here, so refreshBody() below may fill a new view with the
    // earlier stream's output until setText() brings the other one.
    setFollowing(true);
    setCopied(false);
    // Until the caller hands over the other stream's text, a large one still shown is laid out afresh off
    // the main thread like any other.
    if (preparesOffThread()) {
        prepareOffThread();
    }
    refreshBody();
    refreshControls();
}

void VelmoraLogViewer::setText(const QString& text)
{
    // The same text handed over again compares at once; an equal copy of a large one (a reload) is prepared
    // again on a worker rather than compared here, which would take as long as reading it.
    const bool same = text.constData() == m_text.constData() && text.size() == m_text.size();
    // The contents are compared only when the text is small or there is no worker to use. For a
    // large equal text in another buffer both halves are false, and it is handled as new. When
    // nothing changed, refreshBody() is enough, since size and output still hold.
    if (same || ((!m_offThread || text.size() < offThreadThreshold) && text == m_text)) {
        refreshBody();
        return;
    }
    // The new text is in place before the old one is given away, because preparesOffThread() on
    // the next line already looks at the new size.
    WorkerRelease::drop(std::exchange(m_text, text));
    if (preparesOffThread()) {
        prepareOffThread(true);
    } else {
        // A small text may arrive while a large one is still being prepared. The cancelled run
        // returns before it clears m_preparing, so the flag has to be cleared here; otherwise the
        // viewer would go on waiting for rows that never come.
        cancelPreparation();
        m_preparing = false;
        m_sizeText = LogPresentation::byteCount(m_text);
        recomputeOutput();
    }
    refreshBody();
    refreshControls();
}

// Needs both a function to run the work and a text of at least the threshold; a text of exactly
// that size counts as large. setText() tests the opposite on the incoming text before it is
// stored.
bool VelmoraLogViewer::preparesOffThread() const
{
    return m_offThread && m_text.size() >= offThreadThreshold;
}

// Outdates the current run in two ways: the raised number makes its completion return at once, and
// the flag lets the work stop early. Resetting the pointer gives up only this object's share, so
// the worker can still read the flag. m_preparing is left to the caller.
void VelmoraLogViewer::cancelPreparation()
{
    ++m_preparation;
    if (m_preparationCancelled) {
        m_preparationCancelled->store(true);
        m_preparationCancelled.reset();
    }
}

// Converts, measures and lays out m_text away from the main thread, replacing any run under way.
// `newText` is true when the text itself changed; for a change of wrap, raw form or stream the
// shown output is not compared and the shift stays 0.
void VelmoraLogViewer::prepareOffThread(bool newText)
{
    cancelPreparation();
    // Taken after cancelPreparation() has raised it, so it matches until the next cancel. If this
    // run gets 5 and another text arrives, the number becomes 6, and this run's completion sees 5
    // ≠ 6 and returns.
    const quint64 preparation = m_preparation;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_preparationCancelled = cancelled;
    m_preparing = true;
    // The rows are laid out at the width the text view has, so one is made and sized now if none shows;
    // while it waits for its first text the empty state stands in its place.
    const bool fresh = !m_textView;
    ensureTextView();
    if (fresh) {
        // Hidden only after ensureTextView() has given it a size, so rowWidth() below measures the
        // real width.
        m_textView->hide();
    }
    struct Prepared
    {
        // Written by the work and read by the completion, without a lock. The runner must
        // therefore call the completion after the work has ended, and on the main thread, since it
        // touches widgets.
        QString output;
        QString sizeText;
        LogTextLayout layout;
        qsizetype shift = 0;
    };
    auto prepared = std::make_shared<Prepared>();
    // A new text may end with the output shown (its last lines were shown first): that one travels along
    // only to tell.
    auto work = [prepared, cancelled, text = m_text, shown = newText ? m_output : QString(), raw = m_raw, wrap = m_wrap,
                 font = m_textView->font(), width = m_textView->rowWidth()]() mutable {
        prepared->output = raw ? text : LogPresentation::readable(text);
        // Checked between the long steps. Leaving early leaves the result half filled, but
        // cancelPreparation() also raised the run number, so the completion does not use it.
        if (cancelled->load()) {
            return;
        }
        prepared->sizeText = LogPresentation::byteCount(text);
        // Gives up the work's share of the text here rather than when the lambda is destroyed.
        // Changing captured strings is why the lambda is mutable.
        text = QString();
        // With 300 characters shown and 1000 in the new output ending in the same 300, the shift
        // is 700, and a selection at offset 10 belongs at 710. Equal lengths give no shift, and
        // neither does text added at the end, where the old offsets still hold.
        if (!shown.isEmpty() && prepared->output.size() > shown.size() && prepared->output.endsWith(shown)) {
            prepared->shift = prepared->output.size() - shown.size();
        }
        shown = QString();
        if (cancelled->load()) {
            return;
        }
        // The font, wrap mode and width are those captured when the run started. setWrap() starts
        // a new run for that reason when one is under way.
        LogTextLayout layout(font);
        layout.wraps = wrap;
        layout.setText(prepared->output);
        if (cancelled->load()) {
            return;
        }
        layout.layoutFrom(0, width);
        prepared->layout = std::move(layout);
    };
    auto done = [this, prepared, preparation] {
        // Compares the number rather than the flag, as m_preparationCancelled may already belong
        // to a later run.
        if (preparation != m_preparation) {
            return;
        }
        m_preparing = false;
        m_preparationCancelled.reset();
        // Up to here m_output was still the earlier output, matching the rows on screen; text,
        // size and rows now change together.
        WorkerRelease::drop(std::exchange(m_output, prepared->output));
        prepared->output = QString();
        m_sizeText = prepared->sizeText;
        // An empty result skips the view; refreshBody() below then removes it and shows the empty
        // state. Otherwise m_following is read now, not when the run started, so scrolling away in
        // the meantime is respected.
        if (!m_output.isEmpty()) {
            ensureTextView();
            m_emptyState->hide();
            m_textView->show();
            m_textView->adopt(std::move(prepared->layout), m_following, prepared->shift);
        }
        refreshBody();
        refreshControls();
    };
    m_offThread(this, std::move(work), std::move(done));
}

// Output already shown stays visible during a load. The body's own spinner appears only when there
// are no rows to show; the footer's spinner appears either way.
void VelmoraLogViewer::setLoading(bool loading)
{
    m_loading = loading;
    refreshBody();
    refreshControls();
}

void VelmoraLogViewer::setError(const std::optional<QString>& error)
{
    m_error = error;
    refreshBody();
    refreshControls();
}

void VelmoraLogViewer::setUpdatedAt(const std::optional<QDateTime>& updatedAt)
{
    m_updatedAt = updatedAt;
    refreshControls();
}

void VelmoraLogViewer::setLiveAvailable(bool available)
{
    m_liveAvailable = available;
    refreshControls();
}

void VelmoraLogViewer::setLive(bool live)
{
    m_live = live;
    // Without the blocker the check box would emit toggled and run the user's handler, announcing
    // a change the caller made itself.
    const QSignalBlocker blocker(m_liveCheck);
    m_liveCheck->setChecked(live);
    refreshControls();
}

void VelmoraLogViewer::setNote(const QString& note)
{
    m_note = note;
    refreshControls();
}

void VelmoraLogViewer::setShowsSize(bool shows)
{
    m_showsSize = shows;
    refreshControls();
}

void VelmoraLogViewer::setWrap(bool wrap)
{
    m_wrap = wrap;
    const QSignalBlocker blocker(m_wrapCheck);
    m_wrapCheck->setChecked(wrap);
    // A large text needs new rows when a run is under way, as it captured the earlier wrap mode,
    // or when no view shows the wanted mode. Otherwise the existing layout serves. Small texts are
    // wrapped anew by apply() in refreshBody().
    if (preparesOffThread() && (m_preparing || !m_textView || m_textView->wraps() != wrap)) {
        prepareOffThread();
    }
    refreshBody();
    refreshControls();
}

void VelmoraLogViewer::setRaw(bool raw)
{
    m_raw = raw;
    const QSignalBlocker blocker(m_rawAction);
    m_rawAction->setChecked(raw);
    // The raw form changes the output itself and not just its rows, so it is always worked out
    // again, even when the value is the same.
    if (preparesOffThread()) {
        prepareOffThread();
    } else {
        recomputeOutput();
    }
    refreshBody();
    refreshControls();
}

void VelmoraLogViewer::followTail()
{
    // Must come before refreshBody(), which hands m_following to the view; that is what makes it
    // scroll to the end.
    setFollowing(true);
    refreshBody();
    refreshControls();
}

void VelmoraLogViewer::copy()
{
    // While a text is being prepared m_output still belongs to the earlier one, so copying waits.
    // What is copied is the form on screen: readable, or raw when that is chosen.
    if (m_text.isEmpty() || m_loading || m_preparing) {
        return;
    }
    // setText replaces whatever the clipboard held before.
    QGuiApplication::clipboard()->setText(m_output);
    if (m_copied) {
        // The confirmation still ends two seconds after the first copy.
        return;
    }
    setCopied(true);
    // Ties the timer to this confirmation. If it holds 7 and a stream change ends the
    // confirmation, the number becomes 8, and the next copy makes it 9. The first timer then finds
    // 7 ≠ 9 and leaves the newer confirmation standing.
    const quint64 generation = ++m_copyGeneration;
    QTimer::singleShot(m_copyIntervalMs, this, [this, generation] {
        if (generation == m_copyGeneration) {
            setCopied(false);
        }
    });
}

// Stores and announces a change but refreshes nothing; the callers do that afterwards. The early
// return keeps a repeated value from being announced again.
void VelmoraLogViewer::setFollowing(bool following)
{
    if (m_following == following) {
        return;
    }
    m_following = following;
    emit followingChanged(following);
}

void VelmoraLogViewer::setCopied(bool copied)
{
    // Raised even when no confirmation is showing, before the equality check, so that any timer
    // still pending is outdated.
    if (!copied) {
        ++m_copyGeneration;
    }
    if (m_copied == copied) {
        return;
    }
    m_copied = copied;
    refreshControls();
    emit copiedChanged(copied);
}

// Runs the conversion on the calling thread. setText() and setRaw() therefore come here only when
// preparesOffThread() is false.
void VelmoraLogViewer::recomputeOutput()
{
    WorkerRelease::drop(std::exchange(m_output, m_raw ? m_text : LogPresentation::readable(m_text)));
}

void VelmoraLogViewer::ensureTextView()
{
    if (m_textView) {
        return;
    }
    m_textView = new VelmoraLogTextView(m_body);
    // Made after the footer: Tab reaches it between the header and the footer, where it reads.
    setTabOrder(m_errorLabel, m_textView);
    m_bodyLayout->addWidget(m_textView);
    // The user's scrolling reaches the viewer here: leaving the end clears m_following, which
    // brings up the jump button, and returning to the end hides it again.
    connect(m_textView, &VelmoraLogTextView::followsTailChanged, this, [this](bool follows) {
        setFollowing(follows);
        refreshControls();
    });
    // Shown before the layout is activated, because a layout gives no room to a hidden widget.
    m_textView->show();
    // Give the new view its size now, so the text is measured once, at the width it shows in.
    m_bodyLayout->activate();
}

// Ends in one of three ways: the empty state, the earlier rows kept during a preparation, or the
// current output applied to the view. It can be called repeatedly, as apply() replaces the text
// only when it differs.
void VelmoraLogViewer::refreshBody()
{
    // The second test matters after a stream change: m_output can still hold the earlier text
    // while the new view has no rows yet.
    const bool waitingForFirstRows = m_preparing && (!m_textView || m_textView->toPlainText().isEmpty());
    if (m_output.isEmpty() || waitingForFirstRows) {
        // During a preparation the view is kept although it shows nothing, because the rows are
        // being laid out for its font and width.
        if (!m_preparing) {
            delete m_textView;
        }
        m_emptyState->show();
        m_bodySpinner->setVisible(m_loading || m_preparing);
        m_emptyLabel->setText(
            LogViewerText::emptyBodyText(m_loading || m_preparing, m_error.has_value() && !m_preparing, m_stream));
        return;
    }
    m_emptyState->hide();
    ensureTextView();
    m_textView->show();
    if (m_preparing) {
        // The rows being prepared replace these; until then the view keeps what it shows.
        return;
    }
    m_textView->apply(m_output, m_wrap, m_following);
}

// Derives the header, error row, footer and note from the state fields, so any method that changes
// one of those fields has to call it afterwards.
void VelmoraLogViewer::refreshControls()
{
    m_liveCheck->setVisible(m_liveAvailable);

    m_copyButton->setTitle(m_copied ? kCopiedTitle : kCopyTitle);
    m_copyButton->setSymbol(m_copied ? u"checkmark"_sym : u"doc.on.doc"_sym);
    // The button's own help text replaces its title as the tooltip.
    m_copyButton->setToolTip(
        QStringLiteral("表示中のログをコピーします。共有前に機密情報が含まれていないか確認してください。"));
    // A load disables both buttons for a moment (every few seconds while live): the focus on either comes back.
    WorkFocus::set(*m_copyButton, true, !m_text.isEmpty() && !m_loading && !m_preparing);
    // Unlike copying, refreshing stays possible while a text is being prepared; only a load
    // disables it.
    WorkFocus::set(*m_refreshButton, true, !m_loading);

    m_errorRow->setVisible(m_error.has_value());
    if (m_error) {
        m_errorLabel->setText(*m_error);
        // The hint depends on whether an earlier text is still held despite the error.
        m_errorHintLabel->setText(LogViewerText::errorHint(!m_text.isEmpty()));
    }

    m_footerSpinner->setVisible(m_loading || m_preparing);
    m_updatedLabel->setText(LogViewerText::updatedText(m_updatedAt, QLocale::system(), QTimeZone::systemTimeZone()));
    // Being paused is mentioned only where live updates are offered at all.
    m_pausedLabel->setVisible(!m_live && m_liveAvailable);
    // Once it has jumped, its focus goes to the output it brought to the end.
    WorkFocus::set(*m_jumpButton, !m_following && !m_output.isEmpty(), true, m_textView);
    m_sizeLabel->setText(m_sizeText);
    // A text being prepared has no size yet: the one shown is the earlier text's.
    m_sizeLabel->setVisible(m_showsSize && !m_preparing);
    m_noteLabel->setVisible(!m_note.isEmpty());
    m_noteLabel->setText(m_note);
}

void VelmoraLogViewer::applyColours()
{
    const QColor secondary = VelmoraTheme::textSecondary(this);
    // The casts give the list a single element type, which a range-for over a braced list needs.
    for (QWidget* label : {static_cast<QWidget*>(m_errorHintLabel), static_cast<QWidget*>(m_emptyLabel),
                           static_cast<QWidget*>(m_updatedLabel), static_cast<QWidget*>(m_pausedLabel),
                           static_cast<QWidget*>(m_sizeLabel), static_cast<QWidget*>(m_noteLabel)}) {
        setForeground(label, secondary);
    }
    setForeground(m_errorLabel, VelmoraTheme::danger(this));
    setForeground(m_jumpButton, VelmoraTheme::info(this));
    // The header's controls take the info tint; their labels stay in the primary text colour.
    for (QWidget* check : {static_cast<QWidget*>(m_wrapCheck), static_cast<QWidget*>(m_liveCheck)}) {
        setForeground(check, VelmoraTheme::textPrimary(this));
        // Read again after setForeground(), so that the text colour just set is kept when the two
        // further roles are added.
        QPalette palette = check->palette();
        palette.setColor(QPalette::Highlight, VelmoraTheme::info(this));
        palette.setColor(QPalette::Base, VelmoraTheme::surface(this));
        check->setPalette(palette);
    }
}

// Takes the colours from the theme at each paint, so a theme change needs no handling beyond a
// repaint. The viewer itself draws nothing.
void VelmoraLogViewer::paintEvent(QPaintEvent*)
{
    // Children paint after this, so colours set here show in the same frame.
    applyColours();
}

} // namespace velmora
