#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmora::launchd {

/** One scalar of a flat JSON object: null, a boolean, a 64-bit integer or a string. */
using JsonScalar = std::variant<std::monostate, bool, std::int64_t, std::string>;
/** A JSON object whose values are all scalars, keys in byte order. */
using FlatJson = std::map<std::string, JsonScalar>;

/** Parses one flat object; nothing when the text is not exactly that (nested values included). */
std::optional<FlatJson> parseFlatJson(std::string_view text);
/** Compact JSON, keys in byte order: the same object always gives the same bytes. */
std::string writeFlatJson(const FlatJson& object);

} // namespace velmora::launchd
