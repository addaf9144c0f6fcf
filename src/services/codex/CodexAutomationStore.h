#pragma once

#include "core/codex/CodexAutomation.h"
#include "services/shell/NewestWins.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace velmora {

class Clock;

/**
 * The main-thread list of the Codex tool's automations, merged from the definition files under the
 * Codex home and the Codex database, ordered by next run. Loading happens on a worker thread; of
 * overlapping reloads only the newest publishes. Pause and resume write through to Codex's own files.
 */
class CodexAutomationStore : public QObject
{
    Q_OBJECT

public:
    /** The outcome of one load: the automations in display order and the last failure's description. */
    struct LoadResult
    {
        QList<CodexAutomation> automations;
        std::optional<QString> error;
    };
    /** Runs on a worker thread; must touch nothing but its arguments and the file system. */
    using Loader = std::function<LoadResult(const QString& codexHome, const QDateTime& now, const QTimeZone& zone)>;

    explicit CodexAutomationStore(const Clock& clock, QObject* parent = nullptr);
    CodexAutomationStore(const Clock& clock, Loader loader, QObject* parent = nullptr);
    ~CodexAutomationStore() override;

    const QList<CodexAutomation>& automations() const { return m_automations; }
    const std::optional<QString>& error() const { return m_error; }

    /** Starts a load in the background; the result replaces list and error unless a newer reload started. */
    void reload();
    /** Pauses an active automation or resumes any other; reloads on success, else sets the error. */
    void toggleAutomation(const CodexAutomation& automation);

    /** CODEX_HOME when set and not empty (a leading tilde expanded), else ".codex" in the home folder. */
    static QString codexHome();
    /** Reads everything below `codexHome` and sorts it by next run after `now` in `zone`; never throws. */
    static LoadResult load(const QString& codexHome, const QDateTime& now, const QTimeZone& zone);

signals:
    void automationsChanged();
    void errorChanged();

private:
    void publish(LoadResult result);
    void setError(std::optional<QString> error);

    const Clock& m_clock;
    Loader m_loader;
    QList<CodexAutomation> m_automations;
    std::optional<QString> m_error;
    NewestWins m_newestLoad;
};

} // namespace velmora
