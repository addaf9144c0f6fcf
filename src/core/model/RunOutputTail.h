#pragma once

#include <QString>

#include <optional>

namespace velmora {

/**
 * The last lines of a run's two outputs, read without loading them whole: what a sheet shows while a
 * long output is still being read. An output no longer than the bytes asked for comes whole; an absent
 * (NULL) output stays absent.
 */
struct RunOutputTail
{
    std::optional<QString> stdout;
    std::optional<QString> stderr;
    /** Whether either output was cut, i.e. is longer than what came. */
    bool shortened = false;
};

} // namespace velmora
