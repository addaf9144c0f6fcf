#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace velmora {

class ClaudeRoutineInspectorModel;

/**
 * The content of the inspector's "選択した実行" card: the technical and goal verdicts and the tool errors of
 * the resolved run, the goal override menu, and the run's final response (or why there is none). It keeps no
 * state; `refresh` redraws it from the model.
 */
class ClaudeRoutineRunCard : public QWidget
{
    Q_OBJECT

public:
    explicit ClaudeRoutineRunCard(ClaudeRoutineInspectorModel& model, QWidget* parent = nullptr);

    void refresh();
    /** The override menu's button, or null when no session is resolved. */
    QToolButton* overrideButton() const { return m_overrideButton; }

private:
    QWidget* metric(const QString& label, const QString& value, ThemeColor role, const char* name);

    ClaudeRoutineInspectorModel& m_model;
    QVBoxLayout* m_layout;
    QToolButton* m_overrideButton = nullptr;
};

} // namespace velmora
