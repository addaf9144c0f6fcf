#pragma once

#include "core/present/mainwindow/NextUpEntry.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;

namespace velmora {

class Clock;
class NextUpChip;

/**
 * The next-up strip: one horizontal, scrollable row of chips for the soonest runs, with a divider
 * between chips. Without entries it is hidden and takes no height. A chip cut by an edge of the strip
 * fades out towards that edge instead of ending mid-character, and the wheel scrolls the row sideways.
 * The main window shows it on glass; the dashboard on an opaque surface. Chips are matched by entry id,
 * so one keeps its identity while its position changes.
 */
class NextUpRibbon : public QWidget
{
    Q_OBJECT

public:
    static constexpr int stripHeight = 46;
    static constexpr int dividerHeight = 26;
    /** Width of the fade at an edge beyond which more chips lie. */
    static constexpr int fadeWidth = 32;

    /** `clock` decides "today" and "tomorrow" in the countdowns; the strip's `now` is their reference. */
    explicit NextUpRibbon(const Clock& clock, QWidget* parent = nullptr);

    void setEntries(const QList<NextUpEntry>& entries, const QDateTime& now);
    void setUsesMaterial(bool usesMaterial);

    const QList<NextUpEntry>& entries() const { return m_entries; }
    QList<NextUpChip*> chips() const { return m_chips; }
    qsizetype dividerCount() const { return m_dividers.size(); }

    /** The countdown from `now` to `date`. */
    QString countdownText(const QDateTime& date, const QDateTime& now) const;

signals:
    /** A chip was clicked; carries the entry's row id. */
    void entrySelected(const QString& rowID);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void updateFade();

    const Clock& m_clock;
    QList<NextUpEntry> m_entries;
    QDateTime m_now;
    bool m_usesMaterial = true;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QList<NextUpChip*> m_chips;
    QList<QWidget*> m_dividers;
};

} // namespace velmora
