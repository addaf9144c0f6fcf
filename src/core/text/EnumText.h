#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** The value among `all` whose stored text (its `toString`) is exactly `text`; nothing otherwise. */
template <typename E>
std::optional<E> enumFromString(const QList<E>& all, const QString& text)
{
    for (E value : all) {
        if (toString(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace velmora
