#pragma once

#include "ui/settings/SettingsModel.h"

#include <QDialog>

class QScrollArea;
class QVBoxLayout;

namespace velmora {

class SettingsRailButton;
class SettingsSectionBlock;
class VelmoraLabel;

/**
 * The settings sheet: a rail of four sections, the selected section's pane, and the version footer.
 * Window-modal, opened with `open()`; the main window builds a new one for every presentation, so each
 * starts on "一般" with the permission not yet read. Every change applies at once.
 */
class SettingsView : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsView(SettingsModel::Dependencies dependencies, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsModel& model() { return *m_model; }
    /** The block of the section shown now. */
    QWidget* sectionBlock() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildRail();
    QWidget* buildWorkspace();
    void showSection();
    void refresh();

    SettingsModel* m_model;
    QList<SettingsRailButton*> m_railButtons;
    QWidget* m_statusDot = nullptr;
    VelmoraLabel* m_statusLabel = nullptr;
    VelmoraLabel* m_headerTitle = nullptr;
    QWidget* m_pane = nullptr;
    QVBoxLayout* m_paneLayout = nullptr;
    SettingsSectionBlock* m_block = nullptr;
    bool m_appeared = false;
};

} // namespace velmora
