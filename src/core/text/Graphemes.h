#pragma once

#include <QString>

namespace velmora {

/** Whether the text holds more than `limit` user-perceived characters; stops counting early. */
bool exceedsGraphemes(const QString& text, qsizetype limit);

/** The number of user-perceived characters: a letter with its combining marks or an emoji sequence is one. */
qsizetype countGraphemes(const QString& text);

/** The first `count` user-perceived characters of the text (all of it when shorter). */
QString leftGraphemes(const QString& text, qsizetype count);

} // namespace velmora
