/*
 * Swaps a single optional message in and out and signals each change, with one timer for the
 * automatic close. Showing, dismissing and timing out all work on the same stored message, and its
 * id tells whether a timeout still concerns it.
 */
#include "services/shell/ToastCenter.h"

#include "services/shell/PreciseTimer.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora {

namespace {

int durationMs(double seconds)
{
    // NaN, infinite, zero and negative durations become 0, so the timer is due at once. 2.5
    // seconds give 2500, and a value beyond INT_MAX is capped to keep the cast in range.
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    return int(std::min(seconds * 1000.0, double(INT_MAX)));
}

} // namespace

ToastCenter::ToastCenter(QObject* parent)
    : ToastCenter(std::make_unique<PreciseTimer>(), parent)
{
}

ToastCenter::ToastCenter(std::unique_ptr<OneShotTimer> timer, QObject* parent)
    : QObject(parent)
    , m_dismissTimer(std::move(timer))
{
}

ToastCenter::~ToastCenter() = default;

void ToastCenter::show(const QString& text, ToastMessage::Kind kind, std::function<void()> undo,
                       const QString& undoTitle, double durationSeconds)
{
    m_dismissTimer->cancel();
    m_current = ToastMessage{.id = QUuid::createUuid(),
                             .text = text,
                             .kind = kind,
                             .undo = std::move(undo),
                             .undoTitle = undoTitle};
    m_timedId = m_current->id;
    // Armed before the signal, so a slot that dismisses or replaces the toast acts on this timer
    // rather than having it restarted afterwards.
    m_dismissTimer->arm(std::chrono::milliseconds(durationMs(durationSeconds)), [this] { onTimeout(); });
    emit currentChanged();
}

void ToastCenter::dismiss()
{
    m_dismissTimer->cancel();
    if (!m_current) {
        return;
    }
    m_current.reset();
    emit currentChanged();
}

void ToastCenter::undoCurrent()
{
    if (!currentHasUndo()) {
        return;
    }
    // A copy: the action may post a toast, which would destroy the function while it runs.
    const std::function<void()> undo = m_current->undo;
    undo();
    dismiss();
}

void ToastCenter::onTimeout()
{
    // Only the toast this timer was started for may be cleared by it.
    if (m_current && m_current->id == m_timedId) {
        m_current.reset();
        emit currentChanged();
    }
}

} // namespace velmora
