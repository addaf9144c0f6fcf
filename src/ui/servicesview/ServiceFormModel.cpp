/*
 * Holds the form's values, checks them and turns them into one store action, without touching a
 * widget. The setters go through assign(), which emits changed only for a real difference, and the
 * store's busy and candidate signals are passed on as changed too. appear() has to run before
 * isDirty() can report an edit, because it takes the snapshot to compare with. save() ends in
 * saved or refused and moves a store error into the form's own.
 */
#include "ui/servicesview/ServiceFormModel.h"

#include "core/files/Paths.h"
#include "core/launchd/ServiceInputValidation.h"
#include "core/text/BlankTrim.h"
#include "core/text/StrictInteger.h"
#include "services/launchd/ServiceStore.h"
#include "ui/servicesview/WhenFinished.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace velmora {

namespace {

// Writes a flag as text, so that snapshot() can hold all values in one string list.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

/** A folder passes access() but is no property list; it gets the same answer as a missing file. */
bool isReadableFile(const QString& path)
{
    // access() reads a path only up to its first zero byte, so a path with one inside would be
    // tested as a shorter path. It is turned down instead.
    const QByteArray encoded = QFile::encodeName(path);
    return !path.isEmpty() && !encoded.contains('\0') && ::access(encoded.constData(), R_OK) == 0
           && !QFileInfo(path).isDir();
}

} // namespace

// An existing service fills the fields from its record, and a missing port becomes empty text. A
// new one starts with only the folder set, to home. The store is referenced, not owned, and must
// outlive the model.
ServiceFormModel::ServiceFormModel(ServiceStore& store, std::optional<ManagedService> editing, const QString& home,
                                   QObject* parent)
    : QObject(parent)
    , m_store(&store)
    , m_editing(std::move(editing))
{
    if (m_editing) {
        m_importing = m_editing->isImported();
        m_name = m_editing->name;
        m_command = m_editing->command;
        m_directory = m_editing->workingDirectory;
        m_port = m_editing->port ? QString::number(*m_editing->port) : QString();
        m_keepAlive = m_editing->keepAlive;
        m_plist = m_editing->importedPlistPath.value_or(QString());
    } else {
        m_directory = home;
    }
    connect(m_store, &ServiceStore::busyChanged, this, &ServiceFormModel::changed);
    connect(m_store, &ServiceStore::candidatesChanged, this, &ServiceFormModel::changed);
}

template <typename T>
void ServiceFormModel::assign(T& field, const T& value)
{
    // Ends the loop between form and model: a refresh that hands the same value back emits
    // nothing. The field is set before the signal, so listeners already read the new value.
    if (field != value) {
        field = value;
        emit changed();
    }
}

// The mode of an existing service is fixed; a call while editing is ignored.
void ServiceFormModel::setImporting(bool importing)
{
    if (!m_editing) {
        assign(m_importing, importing);
    }
}

void ServiceFormModel::setName(const QString& name) { assign(m_name, name); }
void ServiceFormModel::setCommand(const QString& command) { assign(m_command, command); }
void ServiceFormModel::setDirectory(const QString& directory) { assign(m_directory, directory); }
void ServiceFormModel::setPort(const QString& port) { assign(m_port, port); }
void ServiceFormModel::setKeepAlive(bool keepAlive) { assign(m_keepAlive, keepAlive); }
void ServiceFormModel::setAgentXML(const QString& xml) { assign(m_agentXML, xml); }

void ServiceFormModel::setPlist(const QString& plist)
{
    // An edited agent stays the file it was imported from.
    if (!m_editing) {
        assign(m_plist, plist);
    }
}

void ServiceFormModel::setFormError(const std::optional<QString>& error)
{
    assign(m_formError, error);
}

// Lists the values the user can edit. A new field must be added here too, or changing it would not
// count as an unsaved edit. The form error is left out because it is not input.
QStringList ServiceFormModel::snapshot() const
{
    return {boolText(m_importing), m_name, m_command, m_directory, m_port, boolText(m_keepAlive), m_plist, m_agentXML};
}

bool ServiceFormModel::isDirty() const
{
    // Compares values, not events: a name changed from a to ab and back to a is clean again.
    // Before appear() there is no snapshot and nothing counts as changed.
    return m_pristine && *m_pristine != snapshot();
}

std::optional<QString> ServiceFormModel::portError() const
{
    return ServiceInputValidation::portError(m_port);
}

std::optional<QString> ServiceFormModel::directoryError() const
{
    if (m_importing) {
        return std::nullopt;
    }
    return ServiceInputValidation::directoryError(m_directory);
}

// Returns the first problem only, so a form with neither name nor command asks for the name. The
// file check comes last because it reads the disk, and it does so on each call.
std::optional<QString> ServiceFormModel::validationMessage() const
{
    if (m_name.trimmed().isEmpty()) {
        return QStringLiteral("サービス名を入力してください。");
    }
    if (m_importing && m_plist.trimmed().isEmpty()) {
        return QStringLiteral("LaunchAgentを選ぶか、plistのパスを入力してください。");
    }
    if (!m_importing && m_command.trimmed().isEmpty()) {
        return QStringLiteral("フォアグラウンドコマンドを入力してください。");
    }
    if (std::optional<QString> error = portError()) {
        return error;
    }
    if (std::optional<QString> error = directoryError()) {
        return error;
    }
    // The tilde is expanded first, since access() would take it literally.
    if (m_importing && !isReadableFile(expandTilde(m_plist))) {
        return QStringLiteral("読み取り可能なLaunchAgentのplistファイルを選んでください。");
    }
    return std::nullopt;
}

bool ServiceFormModel::busy() const
{
    return m_store->busy();
}

QString ServiceFormModel::title() const
{
    return m_editing ? QStringLiteral("サービス・LaunchAgentを編集") : QStringLiteral("サービス・LaunchAgentを追加");
}

QString ServiceFormModel::headerSymbol() const
{
    return m_editing ? QStringLiteral("pencil") : QStringLiteral("plus");
}

QString ServiceFormModel::saveTitle() const
{
    return m_editing ? QStringLiteral("変更を保存") : QStringLiteral("サービスを登録");
}

void ServiceFormModel::appear()
{
    if (!m_pristine) {
        if (m_editing && m_editing->isImported()) {
            try {
                const QString xml = m_store->manager().agentXML(*m_editing);
                m_agentXML = xml;
                m_originalXML = xml;
            } catch (const std::exception& error) {
                m_formError = QString::fromUtf8(error.what());
            }
        }
        // Taken after the load, so the loaded XML counts as unchanged.
        m_pristine = snapshot();
        // The fields above are set directly and not through assign(), so one signal at the end
        // announces them together.
        emit changed();
    }
    if (!m_editing) {
        whenFinished(this, m_store->discover(), [this] {
            // Whatever failure the store held is the form's to show now, not an alert behind the sheet. A save
            // still running takes its own failure when it ends.
            if (m_saving) {
                return;
            }
            if (const std::optional<QString> error = m_store->error()) {
                setFormError(error);
                m_store->setError(std::nullopt);
            }
        });
    }
}

void ServiceFormModel::save()
{
    // Checked again although the button is disabled for an invalid form: the plist file may have
    // disappeared since the last refresh.
    if (const std::optional<QString> message = validationMessage()) {
        setFormError(message);
        emit refused();
        return;
    }
    // Only blanks and tabs are trimmed here: a port ending in a line break passed the check above.
    const QStringView portText = trimBlanks(m_port);
    std::optional<qint64> port;
    if (!portText.isEmpty()) {
        port = parseStrictInt64(portText, false);
        // Empty text never gets here and leaves the port unset. Text that is no number gives no
        // value and is caught before the range is read; 0 and 65536 are refused, 1 and 65535 pass.
        if (!port || *port < 1 || *port > 65535) {
            setFormError(QStringLiteral("ポートは1〜65535の範囲で入力してください。"));
            emit refused();
            return;
        }
    }
    const QString name = m_name.trimmed();
    ManagedService record;
    if (m_editing) {
        // Starting from the stored record keeps its id, its creation time and whatever else the
        // form does not show.
        record = *m_editing;
    } else {
        record.id = ManagedService::newId();
        record.autoStart = false;
        record.createdAt = QDateTime::currentDateTimeUtc();
    }
    record.name = name;
    record.port = port;
    // An imported agent keeps these three values from its record, since its form does not offer
    // them.
    if (!m_importing) {
        record.command = m_command;
        record.workingDirectory = expandTilde(m_directory);
        record.keepAlive = m_keepAlive;
    }

    const bool editing = m_editing.has_value();
    const QString notice = editing ? QStringLiteral("サービスを更新しました。") : QStringLiteral("登録しました。プロセスの開始・停止は行っていません。");
    ServiceStore::Action action;
    // Only a changed XML text takes this route, together with the text as loaded. If just the name
    // or port of an agent changed, the plain update below is used.
    if (editing && record.isImported() && m_agentXML != m_originalXML) {
        // The actions capture copies, so they do not depend on the model's fields once handed
        // over.
        action = [record, xml = m_agentXML, original = m_originalXML](const ServiceManager& manager) {
            manager.updateAgent(record, xml, original);
        };
    } else if (editing) {
        action = [record](const ServiceManager& manager) { manager.update(record); };
    } else if (m_importing) {
        action = [path = m_plist, name, port](const ServiceManager& manager) { manager.importAgent(path, name, port); };
    } else {
        action = [record](const ServiceManager& manager) { manager.registerService(record); };
    }
    // Set before the action starts, so a discovery that ends meanwhile leaves the store's error
    // for this save to collect.
    m_saving = true;
    whenFinished(this, m_store->perform(notice, std::move(action)), [this](bool succeeded) {
        m_saving = false;
        if (succeeded) {
            emit saved();
            return;
        }
        // Shown in the form, so no alert appears behind the sheet.
        setFormError(m_store->error());
        m_store->setError(std::nullopt);
        // Emitted last, when the form already shows the message and the form can scroll to it.
        emit refused();
    });
}

} // namespace velmora
