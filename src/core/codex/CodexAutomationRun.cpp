#include "core/codex/CodexAutomationRun.h"

#include <array>
#include <charconv>

namespace velmora {

QString shortestFixedSeconds(double seconds)
{
    // Fixed notation of a double needs at most 309 integer digits plus sign and fraction.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    if (error != std::errc{}) {
        return QStringLiteral("0.0");
    }
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (!text.contains(u'.') && !text.contains(u'n') && !text.contains(u'i')) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString CodexAutomationRun::id() const
{
    return shortestFixedSeconds(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0) + u':' + path;
}

} // namespace velmora
