#pragma once

#include "core/present/mainwindow/MainWindowModel.h"
#include "core/present/mainwindow/SidebarItem.h"

namespace velmora {

class ClaudeRoutineStore;
class ServiceStore;

/**
 * What the sidebar reads of the window it stands in. The main window's root implements it and tells the
 * sidebar when to read again; the sidebar answers through its own signals, so neither includes the other.
 */
class SidebarSource
{
public:
    virtual ~SidebarSource() = default;

    virtual MainWindowModel::Input modelInput() const = 0;
    virtual const MainWindowModel::Snapshot& model() const = 0;
    virtual SidebarItem sidebarItem() const = 0;
    /**
     * False while `model()` was evaluated over only each job's newest runs (a hidden window's, until its read
     * lands and the model is evaluated over it).
     */
    virtual bool historyComplete() const = 0;
    /** Null until the window is first shown. */
    virtual ServiceStore* serviceStore() const = 0;
    /** Null until the window is first shown. */
    virtual ClaudeRoutineStore* claudeRoutineStore() const = 0;
};

} // namespace velmora
