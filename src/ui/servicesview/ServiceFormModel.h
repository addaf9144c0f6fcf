#pragma once

#include "core/launchd/ManagedService.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

class ServiceStore;

/**
 * The service form's state and rules: the two modes, the fields, the change tracking against the
 * snapshot taken once the sheet has loaded, the validation in its fixed order, the opening work (the
 * agent's XML, the discovery) and the save, which is exactly one store action routed by the record's
 * kind. Adding when `editing` is none, else editing that record.
 */
class ServiceFormModel : public QObject
{
    Q_OBJECT

public:
    /** `home` is the user's home folder, the working folder a new service starts with. */
    ServiceFormModel(ServiceStore& store, std::optional<ManagedService> editing, const QString& home,
                     QObject* parent = nullptr);

    ServiceStore& store() const { return *m_store; }
    const std::optional<ManagedService>& editingService() const { return m_editing; }
    bool isEditing() const { return m_editing.has_value(); }

    bool importing() const { return m_importing; }
    /** Only while adding: an edited record keeps its kind. */
    void setImporting(bool importing);
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QString& command() const { return m_command; }
    void setCommand(const QString& command);
    const QString& directory() const { return m_directory; }
    void setDirectory(const QString& directory);
    const QString& port() const { return m_port; }
    void setPort(const QString& port);
    bool keepAlive() const { return m_keepAlive; }
    void setKeepAlive(bool keepAlive);
    const QString& plist() const { return m_plist; }
    void setPlist(const QString& plist);
    const QString& agentXML() const { return m_agentXML; }
    void setAgentXML(const QString& xml);
    const QString& originalXML() const { return m_originalXML; }
    const std::optional<QString>& formError() const { return m_formError; }

    /** The eight texts whose change makes the form dirty. */
    QStringList snapshot() const;
    const std::optional<QStringList>& pristine() const { return m_pristine; }
    bool isDirty() const;

    std::optional<QString> portError() const;
    std::optional<QString> directoryError() const;
    /** The first failing rule, in the form's order, or nothing. */
    std::optional<QString> validationMessage() const;
    bool canSave() const { return !validationMessage().has_value(); }
    bool busy() const;
    /** A save's action is running or its outcome has not been taken yet. */
    bool saving() const { return m_saving; }

    QString title() const;
    QString headerSymbol() const;
    QString saveTitle() const;

    /** The opening work, each time the sheet shows: the XML and the snapshot once, the discovery when adding. */
    void appear();
    /** Validates again, then starts the one store action; `saved` follows a success. */
    void save();

signals:
    void changed();
    /** The save succeeded: the sheet closes without asking. */
    void saved();
    /** A save ended without saving; `formError` says why. */
    void refused();

private:
    template <typename T>
    void assign(T& field, const T& value);
    void setFormError(const std::optional<QString>& error);

    ServiceStore* m_store;
    std::optional<ManagedService> m_editing;
    bool m_importing = false;
    QString m_name;
    QString m_command;
    QString m_directory;
    QString m_port;
    bool m_keepAlive = true;
    QString m_plist;
    std::optional<QString> m_formError;
    QString m_agentXML;
    QString m_originalXML;
    std::optional<QStringList> m_pristine;
    bool m_saving = false;
};

} // namespace velmora
