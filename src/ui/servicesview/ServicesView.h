#pragma once

#include "ui/servicesview/ServicesListModel.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class Clock;
class DatabaseChangeSignal;
class Prompter;
class ServiceGlassPanel;
class ServiceRowWidget;
class ServiceSymbol;
class VelmoraBadge;
class VelmoraLabel;
class VelmoraPrimaryButton;
class VelmoraSpinner;

/**
 * The services screen of the main window: header with the count, the hidden toggle and activity, the
 * import warnings, the notice banner, one row per service or the empty state, the failure alert and the
 * removal confirmation, and the add and detail sheets. The main window builds one each time the services
 * destination is entered, so its state starts fresh; it pushes its search text in and shares the add flag
 * both ways. While shown, a 5-second timer asks the store for a refresh.
 */
class ServicesView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int refreshIntervalMs = 5000;

    /** `changeSignal` (may be null) is the change posted after every service action, here or elsewhere. */
    ServicesView(ServiceStore& store, WindowVisibility& visibility, Prompter& prompter, Clock& clock,
                 DatabaseChangeSignal* changeSignal, QWidget* parent = nullptr);

    ServicesListModel& model() const { return *m_model; }
    QTimer& refreshTimer() { return m_timer; }

    void setSearchText(const QString& text) { m_model->setSearchText(text); }
    void setShowAdd(bool show) { m_model->setShowAdd(show); }

    /** Draws the model's present state at once instead of on the next event-loop turn. */
    void sync();
    ServiceRowWidget* rowWidget(const QString& id) const { return m_rows.value(id); }
    /** The row's context menu, as the row would show it; the caller owns it. */
    QMenu* buildMenu(const ManagedService& service, QWidget* parent = nullptr);
    /** The open sheet (the form or the inspector), if any. */
    QWidget* currentSheet() const { return m_sheet; }

signals:
    void showAddChanged(bool show);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildNotice();
    QWidget* buildEmptyState();
    void scheduleSync();
    void syncRows();
    void showContextMenu(ServiceRowWidget* row, const QPoint& position);
    void presentAlert(bool shown);
    void presentRemoval();
    void presentSheets();
    /** The focus to the row of service `id`, else to the row now at `place` in the list. */
    void focusRowInPlaceOf(const QString& id, qsizetype place);

    ServicesListModel* m_model;
    Prompter& m_prompter;
    Clock& m_clock;
    QTimer m_timer;
    bool m_syncQueued = false;
    bool m_alertOpen = false;
    bool m_removalOpen = false;

    VelmoraBadge* m_countBadge = nullptr;
    QCheckBox* m_hiddenToggle = nullptr;
    VelmoraSpinner* m_spinner = nullptr;
    VelmoraLabel* m_warnings = nullptr;
    QWidget* m_noticeRow = nullptr;
    VelmoraLabel* m_noticeText = nullptr;
    QStackedWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QHash<QString, ServiceRowWidget*> m_rows;
    QStringList m_rowOrder;
    ServiceSymbol* m_emptySymbol = nullptr;
    VelmoraLabel* m_emptyTitle = nullptr;
    VelmoraLabel* m_emptyText = nullptr;
    VelmoraPrimaryButton* m_emptyButton = nullptr;
    QPointer<QWidget> m_sheet;
};

} // namespace velmora
