#pragma once

#include <QString>

namespace velmora {

/** Whether the text holds more than `limit` user-perceived characters; stops counting early. */
bool exceedsGraphemes(const QString& text, qsizetype limit);

/** The first `count` user-perceived characters of the text (all of it when shorter). */
QString leftGraphemes(const QString& text, qsizetype count);

} // namespace velmora
