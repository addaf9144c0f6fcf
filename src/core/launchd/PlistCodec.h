#pragma once

#include "core/launchd/Plist.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

/** A property list that cannot be read; the English description says where and why. */
class PlistError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/**
 * Reads an XML (version 1.0) or binary ("bplist00") property list. External entities are never
 * resolved; nesting is limited, and a binary list that refers to itself is refused. A date is taken
 * only within what the XML form writes, years 1 to 9999 (a binary one outside, or not a number, is
 * refused), so whatever is read can be written and read again. Throws PlistError.
 */
Plist readPlist(std::string_view bytes);

/**
 * Writes the XML form, deterministically: the same tree gives the same bytes (keys in their order,
 * tabs for indentation, reals in their shortest exact form, dates as UTC, data as base64).
 */
std::string writePlistXml(const Plist& plist);

} // namespace velmora
