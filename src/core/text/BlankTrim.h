#pragma once

#include <QStringView>

namespace velmora {

/** Removes blanks (Unicode space separators) and tabs at both ends; line breaks stay. */
QStringView trimBlanks(QStringView text);

} // namespace velmora
