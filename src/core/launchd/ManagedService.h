#pragma once

#include "core/launchd/ServiceError.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

/**
 * One registered service (a long-running command of the application's own, or a user LaunchAgent taken
 * under management) and the row type of table "services". A plain value compared over all fields.
 */
struct ManagedService
{
    QString id;
    QString name;
    QString command;
    QString workingDirectory;
    std::optional<qint64> port;
    bool autoStart = false;
    bool keepAlive = true;
    std::optional<QString> importedPlistPath;
    std::optional<QString> importedLabel;
    /** Set by whoever creates the record (from its clock) or read back from the row; no default moment. */
    QDateTime createdAt;

    /** A fresh service id: a random UUID in lower case. */
    static QString newId();

    /** The launchd label: the imported label, else "com.velmora.service." followed by the id. */
    QString label() const;
    bool isImported() const { return importedPlistPath.has_value(); }

    /**
     * Checks the record's own rules and throws a ServiceError with the message of the first that fails. The
     * folder's existence and the uniqueness of name, label and port are the manager's checks, not these.
     */
    void validate() const;

    /** Not empty, under 256 UTF-8 bytes, only ASCII letters, digits, ".", "_" and "-". */
    static bool isValidLabel(const QString& label);

    /** Exactly the 36-character 8-4-4-4-12 hexadecimal form, either case; no braces. */
    static bool isUuidText(const QString& text);

    bool operator==(const ManagedService&) const = default;
};

} // namespace velmora
