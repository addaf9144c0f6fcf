#pragma once

#include <QString>

#include <exception>

namespace velmora {

/**
 * Why a record of the routine API could not be read: the first failure in the record's key order.
 * Thrown by `JsonObjectReader` and caught at the public readers, which hand it on as a value.
 */
struct JsonReadError : std::exception
{
    enum class Kind { KeyNotFound, ValueNotFound, TypeMismatch, DataCorrupted };

    JsonReadError(Kind errorKind, QString path, QString text)
        : kind(errorKind)
        , keyPath(std::move(path))
        , description(std::move(text))
    {
    }

    const char* what() const noexcept override { return "JSON read error"; }
    /** The description with the key path, for the user-facing decoding text. */
    QString text() const;

    Kind kind;
    QString keyPath;
    QString description;
};

} // namespace velmora
