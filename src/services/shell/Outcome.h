#pragma once

#include <QString>

#include <optional>

namespace velmora {

/** A result handed over from a worker: a value, or the failure's description unchanged. */
template <typename T>
struct Outcome
{
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
};

} // namespace velmora
