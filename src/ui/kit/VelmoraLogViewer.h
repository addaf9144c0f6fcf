#pragma once

#include "core/present/log/LogStream.h"
#include "ui/kit/VelmoraLogTextView.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class VelmoraSpinner;

class VelmoraIconButton;
class VelmoraLogPicker;

/**
 * The log panel: stream picker, display options, copy and refresh, the output with tail following,
 * and a footer with load state, update time and size. The caller owns the stream, the text, the load
 * and error state and the live flag and re-reads on its own schedule; the panel owns wrapping, raw
 * mode, following and the copy confirmation.
 */
class VelmoraLogViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr int copyConfirmationMs = 2000;
    /** Texts from this many UTF-16 units on are prepared off the main thread, when the panel has a way to. */
    static constexpr qsizetype offThreadThreshold = qsizetype(1) << 20;

    /** Runs `work` on a worker, then `done` on the main thread; nothing once `context` is gone. */
    using OffThread =
        std::function<void(QObject* context, std::function<void()> work, std::function<void()> done)>;

    explicit VelmoraLogViewer(QWidget* parent = nullptr);
    /** Stops a preparation still running and lets go of the text on a worker. */
    ~VelmoraLogViewer() override;

    /**
     * Lets the panel turn a large text into its readable form, count its bytes and lay out its rows on a
     * worker, so the main thread only takes the result. Until it is ready the panel shows the loading state
     * (or the output it showed before) and copying waits.
     */
    void setOffThread(OffThread offThread) { m_offThread = std::move(offThread); }
    /** A large text is being prepared; what shows is still the earlier output. */
    bool preparing() const { return m_preparing; }

    LogStream stream() const { return m_stream; }
    void setStream(LogStream stream);
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    void setError(const std::optional<QString>& error);
    void setUpdatedAt(const std::optional<QDateTime>& updatedAt);
    void setLiveAvailable(bool available);
    bool live() const { return m_live; }
    void setLive(bool live);
    void setNote(const QString& note);
    /** Whether the footer shows the text's size; off when the text stands in for output that has no file. */
    void setShowsSize(bool shows);

    bool wrap() const { return m_wrap; }
    void setWrap(bool wrap);
    bool raw() const { return m_raw; }
    void setRaw(bool raw);
    bool following() const { return m_following; }
    bool copied() const { return m_copied; }

    /** What the body shows and copy takes: the text itself in raw mode, else its readable form. */
    const QString& output() const { return m_output; }

    /** The text view while there is output to show; none in the empty state. */
    VelmoraLogTextView* textView() const { return m_textView; }

    /** Shortens the copy confirmation (tests). */
    void setCopyConfirmationInterval(int ms) { m_copyIntervalMs = ms; }

public slots:
    /** Puts the output on the clipboard and shows the confirmation for two seconds. */
    void copy();
    /** Follows the end of the output again. */
    void followTail();

signals:
    void streamChanged(velmora::LogStream stream);
    void liveChanged(bool live);
    void refreshRequested();
    void followingChanged(bool following);
    void copiedChanged(bool copied);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    void buildFooter(QVBoxLayout* column);
    void changeStream(LogStream stream);
    void setFollowing(bool following);
    void setCopied(bool copied);
    void recomputeOutput();
    bool preparesOffThread() const;
    /**
     * Starts preparing the text as the options stand; a later start supersedes it. With `newText`, a text
     * that ends with the output shown keeps the selection and the screen on the same characters.
     */
    void prepareOffThread(bool newText = false);
    /** Drops the preparation running, if any: it stops at its next step and its result is never taken. */
    void cancelPreparation();
    void ensureTextView();
    void refreshBody();
    void refreshControls();
    void applyColours();

    LogStream m_stream = LogStream::Stdout;
    QString m_text;
    QString m_sizeText;
    QString m_output;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_updatedAt;
    bool m_liveAvailable = true;
    bool m_live = true;
    QString m_note;
    bool m_showsSize = true;

    bool m_wrap = true;
    bool m_raw = false;
    bool m_following = true;
    bool m_copied = false;
    quint64 m_copyGeneration = 0;
    int m_copyIntervalMs = copyConfirmationMs;
    OffThread m_offThread;
    bool m_preparing = false;
    quint64 m_preparation = 0;
    // Set when the running preparation is superseded or the panel goes: the worker stops at its next step.
    std::shared_ptr<std::atomic_bool> m_preparationCancelled;

    VelmoraLogPicker* m_picker = nullptr;
    QCheckBox* m_wrapCheck = nullptr;
    QCheckBox* m_liveCheck = nullptr;
    QToolButton* m_optionsButton = nullptr;
    QAction* m_rawAction = nullptr;
    QAction* m_followAction = nullptr;
    VelmoraIconButton* m_copyButton = nullptr;
    VelmoraIconButton* m_refreshButton = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_errorHintLabel = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_emptyState = nullptr;
    VelmoraSpinner* m_bodySpinner = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QPointer<VelmoraLogTextView> m_textView;
    VelmoraSpinner* m_footerSpinner = nullptr;
    QLabel* m_updatedLabel = nullptr;
    QLabel* m_pausedLabel = nullptr;
    QAbstractButton* m_jumpButton = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_noteLabel = nullptr;
};

} // namespace velmora
