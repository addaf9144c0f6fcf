// Binding of hostile SQLite values for the fuzz targets that read rows written by someone else.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>

namespace velmora::fuzz {

/**
 * Binds one value of a storage class the input picks: NULL, any integer, a plausible time in milliseconds, a
 * real, a random text or blob, or one of `known` (the texts a reader gives a meaning to, which the fuzzer
 * would rarely find byte by byte).
 */
inline void bindFuzzedValue(FuzzedDataProvider& input, sqlite3_stmt* statement, int index,
                            std::span<const char* const> known)
{
    switch (input.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
        sqlite3_bind_null(statement, index);
        break;
    case 1:
        sqlite3_bind_int64(statement, index, input.ConsumeIntegral<std::int64_t>());
        break;
    case 2:
        sqlite3_bind_int64(statement, index, input.ConsumeIntegralInRange<std::int64_t>(-1, 4'102'444'800'000));
        break;
    case 3:
        sqlite3_bind_double(statement, index, input.ConsumeFloatingPoint<double>());
        break;
    case 4: {
        const std::string text = input.ConsumeRandomLengthString(96);
        sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case 5: {
        const std::string bytes = input.ConsumeRandomLengthString(32);
        sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const char* text = known[input.ConsumeIntegralInRange<std::size_t>(0, known.size() - 1)];
        sqlite3_bind_text(statement, index, text, -1, SQLITE_STATIC);
        break;
    }
    }
}

} // namespace velmora::fuzz
