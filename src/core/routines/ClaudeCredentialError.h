#pragma once

#include <QString>

namespace velmora {

/** Why the Claude Code login could not be used; each case has a Japanese text telling the user what to do. */
struct ClaudeCredentialError
{
    enum class Kind { KeychainAccessDenied, KeychainItemMissing, MalformedCredentials, Expired };

    Kind kind = Kind::MalformedCredentials;
    /** The errno of a failed read for KeychainAccessDenied; travels with the value, never shown. */
    int status = 0;

    static ClaudeCredentialError accessDenied(int status) { return {Kind::KeychainAccessDenied, status}; }
    static ClaudeCredentialError itemMissing() { return {Kind::KeychainItemMissing, 0}; }
    static ClaudeCredentialError malformed() { return {Kind::MalformedCredentials, 0}; }
    static ClaudeCredentialError expired() { return {Kind::Expired, 0}; }

    QString description() const;
    bool operator==(const ClaudeCredentialError&) const = default;
};

} // namespace velmora
