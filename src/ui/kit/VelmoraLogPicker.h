#pragma once

#include "core/present/log/LogStream.h"

#include <QWidget>

class QAbstractButton;

namespace velmora {

/**
 * The stdout/stderr segmented picker. Left selects stdout and Right selects stderr from whichever
 * segment has focus, and focus follows the selection; Up and Down do nothing.
 */
class VelmoraLogPicker : public QWidget
{
    Q_OBJECT

public:
    explicit VelmoraLogPicker(QWidget* parent = nullptr);

    LogStream selection() const { return m_selection; }
    /** Changes the shown selection without emitting; the owner of the stream calls this. */
    void setSelection(LogStream stream);

    QAbstractButton* segment(LogStream stream) const;

signals:
    /** The user picked a stream. */
    void selectionChanged(velmora::LogStream stream);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(LogStream stream);

    LogStream m_selection = LogStream::Stdout;
    QAbstractButton* m_stdout = nullptr;
    QAbstractButton* m_stderr = nullptr;
};

} // namespace velmora
