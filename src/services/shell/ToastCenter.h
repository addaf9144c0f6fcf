#pragma once

#include "services/shell/OneShotTimer.h"
#include "services/shell/ToastMessage.h"

#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>

namespace velmora {

/**
 * The one presenter of toasts: at most one message at a time, a newer one replacing the shown one at
 * once, each closing itself after its duration unless something newer has taken its place. The
 * composition root makes the shared instance; posters and the overlay receive it.
 */
class ToastCenter : public QObject
{
    Q_OBJECT

public:
    static constexpr double defaultDurationSeconds = 5;

    explicit ToastCenter(QObject* parent = nullptr);
    /** Closes toasts with `timer` (tests fire it by hand). */
    explicit ToastCenter(std::unique_ptr<OneShotTimer> timer, QObject* parent = nullptr);
    ~ToastCenter() override;

    /** Shows `text` as the only toast and closes it after `durationSeconds` unless it was replaced. */
    void show(const QString& text, ToastMessage::Kind kind = ToastMessage::Kind::Info,
              std::function<void()> undo = {}, const QString& undoTitle = ToastMessage::defaultUndoTitle(),
              double durationSeconds = defaultDurationSeconds);

    /** Closes the shown toast at once; nothing happens when none is shown. */
    void dismiss();

    /**
     * Runs the shown toast's undo action, then closes the toast. The order matters: a toast that the
     * action posts synchronously is closed with it, so follow-ups belong on the next event-loop turn.
     */
    void undoCurrent();

    const std::optional<ToastMessage>& current() const { return m_current; }
    bool currentHasUndo() const { return m_current && m_current->undo; }

signals:
    void currentChanged();

private:
    void onTimeout();

    std::optional<ToastMessage> m_current;
    std::unique_ptr<OneShotTimer> m_dismissTimer;
    QUuid m_timedId;
};

} // namespace velmora
