#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

/**
 * One property-list value in plain C++ (no Qt), shared by the services code and the launchctl program:
 * a dictionary with its keys in order, an array, a string, an integer, a real, a boolean, a date or data.
 * Integer, real and boolean stay distinct, as the file said them. Strings are UTF-8; data holds raw bytes.
 */
struct Plist
{
    enum class Kind { Dictionary, Array, String, Integer, Real, Boolean, Date, Data };

    Kind kind = Kind::String;
    /** String: UTF-8 text. Data: the raw bytes. */
    std::string text;
    std::int64_t integer = 0;
    /** Real: the value. Date: seconds since 2001-01-01T00:00:00Z. */
    double real = 0;
    bool boolean = false;
    std::vector<Plist> items;
    std::vector<std::pair<std::string, Plist>> entries;

    static Plist string(std::string value);
    static Plist integerValue(std::int64_t value);
    static Plist realValue(double value);
    static Plist booleanValue(bool value);
    static Plist dictionary();
    static Plist array();

    bool isDictionary() const { return kind == Kind::Dictionary; }
    bool isArray() const { return kind == Kind::Array; }
    bool isString() const { return kind == Kind::String; }
    bool isBoolean() const { return kind == Kind::Boolean; }
    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
    /** Integer or real as a double. */
    double number() const { return kind == Kind::Integer ? static_cast<double>(integer) : real; }

    /** The first entry with this key, or null; only for a dictionary. */
    const Plist* find(std::string_view key) const;
    /** Replaces the first entry with this key, or appends one. */
    void set(std::string key, Plist value);

    bool operator==(const Plist&) const = default;
};

} // namespace velmora
