#pragma once

#include "ui/settings/SettingsModel.h"

#include <QWidget>

namespace velmora {

/** One section's content; it re-reads the model on `refresh()` instead of being rebuilt. */
class SettingsSectionBlock : public QWidget
{
    Q_OBJECT

public:
    SettingsSectionBlock(SettingsModel& model, QWidget* parent);
    virtual void refresh() = 0;

    /** The block for `section`, already refreshed. */
    static SettingsSectionBlock* create(SettingsModel::Section section, SettingsModel& model, QWidget* parent);

protected:
    SettingsModel& m_model;
};

} // namespace velmora
