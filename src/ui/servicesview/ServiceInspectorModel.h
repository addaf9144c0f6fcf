#pragma once

#include "core/launchd/ManagedService.h"
#include "core/launchd/ServiceStatus.h"
#include "core/present/log/LogStream.h"
#include "core/present/theme/ThemePalette.h"

#include <QDateTime>
#include <QObject>
#include <QThreadPool>

#include <array>
#include <functional>
#include <optional>

namespace velmora {

class Clock;
class ServiceManager;
class ServiceStore;
class WindowVisibility;

/**
 * The service inspector's state and rules: the record followed by id through the store's list, the
 * enable rules and texts of its controls, its actions (each one `perform` with the record as it was at
 * the press), the removal that closes it only on success, the failure alert that waits for the edit
 * form, and the log tail: per-stream text, error and time, one newest read at a time by request id.
 */
class ServiceInspectorModel : public QObject
{
    Q_OBJECT

public:
    /** A log read's outcome: the text, or the message of its failure. */
    struct LogRead
    {
        bool ok = false;
        QString text;
        bool fromFile = true; // false when `text` is a notice for a log file that is not there
    };
    /**
     * Runs `read` away from the main thread and hands its outcome to `done` on `context`'s thread, unless
     * `context` is gone. Tests replace it to decide when each read returns.
     */
    using LogRunner = std::function<void(std::function<LogRead()> read, QObject* context, std::function<void(LogRead)> done)>;

    static constexpr int logIntervalMs = 5000;

    /** An empty `runner` reads on the model's own worker pool. */
    ServiceInspectorModel(ServiceStore& store, WindowVisibility& visibility, Clock& clock, ManagedService service,
                          LogRunner runner = {}, QObject* parent = nullptr);
    ~ServiceInspectorModel() override;

    ServiceStore& store() const { return *m_store; }
    const ManagedService& originalService() const { return m_original; }
    /** The store's current copy of the record, else the one the sheet opened with. */
    ManagedService service() const;
    std::optional<ServiceStatus> status() const;

    // --- What the sheet shows and allows. ---
    QString stateTitle() const;
    ThemeColor stateColor() const;
    bool busy() const;
    bool loaded() const;
    bool startShown() const;
    bool stopEnabled() const;
    bool restartEnabled() const;
    /** Under the buttons when the service can neither be stopped nor started from here. */
    std::optional<QString> controlHint() const;
    bool editEnabled() const;
    QString editToolTip() const;
    /** An own service that launchd has loaded: the two stop hints show. */
    bool showsStopHints() const;
    bool autoStartOn() const;
    bool autoStartEnabled() const;
    QString autoStartTitle() const;
    QString autoStartHelp() const;
    QString optionNote() const;
    bool hidden() const;
    QString hideTitle() const;
    bool hideEnabled() const;
    bool removeEnabled() const;
    QString summary() const;
    QString pidText() const;
    /** The "待受中のPID" value, shown only when the listeners differ from the process itself. */
    std::optional<QString> listenersText() const;
    QString exitCodeText() const;
    QString removalTitle() const;
    QString removalMessage() const;

    // --- Actions. ---
    void start();
    void stop();
    void restart();
    void toggleHidden();
    /** The switch never moves by itself: it shows the new value once the store publishes it. */
    void toggleAutoStart();
    void copyCommand();
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    bool removing() const { return m_removing; }
    void setRemoving(bool removing);
    /** The confirmation's button: removes the record captured now; the sheet closes only on success. */
    void confirmRemoval();
    bool alertShown() const;
    void dismissError();
    void close();

    // --- Log tail. ---
    LogStream stream() const { return m_stream; }
    void setStream(LogStream stream);
    bool live() const { return m_live; }
    void setLive(bool live);
    bool readingLog() const { return m_readingLog; }
    QString logText() const;
    std::optional<QString> logError() const;
    std::optional<QDateTime> logUpdatedAt() const;
    /** Whether the shown text is a log file's content (false for the notice about a missing file). */
    bool logHasFile() const;
    /** Reads the shown stream now; an older read still running stores nothing when it returns. */
    void reloadLog();

public slots:
    /** The sheet was shown: the first read. */
    void appear();
    /** The 5-second timer: reads only while the window is visible, live display is on and no read runs. */
    void onLogTick();

signals:
    void changed();
    void logChanged();
    void closeRequested();
    void alertShownChanged(bool shown);

private:
    void act(const QString& notice, std::function<void(const ServiceManager&)> action);
    void onServicesPublished();
    void evaluateAlert();

    ServiceStore* m_store;
    WindowVisibility* m_visibility;
    Clock* m_clock;
    ManagedService m_original;
    LogRunner m_runner;
    QThreadPool m_pool;

    LogStream m_stream = LogStream::Stdout;
    // Indexed by stream: stdout 0, stderr 1.
    std::array<QString, 2> m_outputs;
    std::array<std::optional<QString>, 2> m_logErrors;
    std::array<std::optional<QDateTime>, 2> m_updatedAt;
    std::array<bool, 2> m_fromFile{true, true};
    quint64 m_requestID = 0;
    bool m_live = true;
    bool m_readingLog = false;
    bool m_editing = false;
    bool m_removing = false;
    bool m_alertShown = false;
    bool m_closed = false;
};

} // namespace velmora
