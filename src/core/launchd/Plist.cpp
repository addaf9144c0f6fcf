/*
 * Builds property-list values of a chosen kind and gives dictionaries their lookup and
 * replacement. The factories set `kind` and, for a scalar, the field that goes with it; the other
 * fields keep their defaults, so they do not disturb a comparison.
 */
#include "core/launchd/Plist.h"

namespace velmora {

Plist Plist::string(std::string value)
{
    Plist p;
    p.kind = Kind::String;
    p.text = std::move(value);
    return p;
}

Plist Plist::integerValue(std::int64_t value)
{
    Plist p;
    p.kind = Kind::Integer;
    p.integer = value;
    return p;
}

Plist Plist::realValue(double value)
{
    Plist p;
    p.kind = Kind::Real;
    p.real = value;
    return p;
}

Plist Plist::booleanValue(bool value)
{
    Plist p;
    p.kind = Kind::Boolean;
    p.boolean = value;
    return p;
}

Plist Plist::dictionary()
{
    Plist p;
    p.kind = Kind::Dictionary;
    return p;
}

Plist Plist::array()
{
    Plist p;
    p.kind = Kind::Array;
    return p;
}

const Plist* Plist::find(std::string_view key) const
{
    if (kind != Kind::Dictionary) {
        return nullptr;
    }
    // The pointer handed back leads into `entries`, so a later set() that appends can invalidate
    // it.
    for (const auto& [name, value] : entries) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

void Plist::set(std::string key, Plist value)
{
    for (auto& [name, existing] : entries) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    // Appending keeps keys in the order they were first set; a replaced value stays in its place.
    entries.emplace_back(std::move(key), std::move(value));
}

} // namespace velmora
