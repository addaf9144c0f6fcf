#pragma once

#include "core/launchd/ManagedService.h"
#include "core/launchd/ServiceStatus.h"
#include "core/present/theme/ThemePalette.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class ServiceManager;
class ServiceStore;
class WindowVisibility;

/**
 * The services list's state and rules: the filter, the hidden toggle, the open sheets, the pending
 * removal, the row under the pointer, what each row and its menu show, the refresh triggers and the
 * row actions, each one `perform` on the store. The screen binds to it and draws; it never decides.
 */
class ServicesListModel : public QObject
{
    Q_OBJECT

public:
    enum class EmptyState { None, NothingRegistered, NothingMatches };

    /** What one row shows, derived from the record and the store at the moment it is asked. */
    struct Row
    {
        ThemeColor stateColor = ThemeColor::TextTertiary;
        QString stateTitle;
        QString portText;
        QString pidText;
        bool hidden = false;
        QString resultText;
        ThemeColor resultColor = ThemeColor::TextTertiary;
        QString loginText;
        QString accessibleName;
        QString accessibleHint;
    };

    /** The row's context menu: titles and enable flags in menu order. */
    struct Menu
    {
        QString hideTitle;
        bool hideEnabled = false;
        bool startEnabled = false;
        bool stopEnabled = false;
        bool restartEnabled = false;
        bool removeEnabled = false;
    };

    ServicesListModel(ServiceStore& store, WindowVisibility& visibility, QObject* parent = nullptr);

    ServiceStore& store() const { return *m_store; }
    WindowVisibility& visibility() const { return *m_visibility; }

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    bool showAdd() const { return m_showAdd; }
    void setShowAdd(bool show);
    const std::optional<ManagedService>& detail() const { return m_detail; }
    void setDetail(const std::optional<ManagedService>& service);
    const std::optional<ManagedService>& removal() const { return m_removal; }
    bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool show);
    const std::optional<QString>& hoveredID() const { return m_hoveredID; }
    void setHoveredID(const std::optional<QString>& id);

    /** The store's services that the list shows, in the store's order. */
    QList<ManagedService> filtered() const;
    /** `search` occurs in name, blank, label, blank, port (case-insensitive); an empty search keeps all. */
    static bool matches(const ManagedService& service, const QString& search);
    EmptyState emptyState() const;
    /** All records, hidden ones included: the header's badge. */
    int totalCount() const;
    bool showsProgress() const;
    /** The import warnings as one text, or empty when there are none. */
    QString warningsText() const;

    std::optional<ServiceStatus> status(const QString& id) const;
    bool isHidden(const QString& id) const;
    Row row(const ManagedService& service) const;
    Menu menu(const ManagedService& service) const;

    /** The failure alert is up while an error is set and neither sheet is open. */
    bool alertShown() const;
    void dismissError();
    void dismissNotice();

    // --- Row actions: each is one store action with its notice. ---
    void setServiceHidden(const ManagedService& service, bool hidden);
    void start(const ManagedService& service);
    void stop(const ManagedService& service);
    void restart(const ManagedService& service);
    /** Keeps a copy of the record for the confirmation. */
    void requestRemoval(const ManagedService& service);
    /** The confirmation's button: starts the removal of the kept copy and clears it at once. */
    void confirmRemoval();
    void cancelRemoval();

public slots:
    /** Refresh triggers; the timer, the change signal and a hidden window do nothing while not visible. */
    void onShown();
    void onTimerTick();
    void onExternalChange();
    void onVisibilityChanged(bool visible);

signals:
    /** Anything the screen draws may have changed. */
    void changed();
    void showAddChanged(bool show);
    void detailChanged();
    void removalChanged();
    void hoveredIDChanged();
    void alertShownChanged(bool shown);

private:
    void act(const QString& notice, std::function<void(const ServiceManager&)> action);
    void evaluateAlert();

    ServiceStore* m_store;
    WindowVisibility* m_visibility;
    QString m_searchText;
    bool m_showAdd = false;
    std::optional<ManagedService> m_detail;
    std::optional<ManagedService> m_removal;
    bool m_showHidden = false;
    std::optional<QString> m_hoveredID;
    bool m_alertShown = false;
};

} // namespace velmora
