#pragma once

#include <QFont>

namespace velmora {

enum class FontWeight { Regular, Medium, Semibold, Bold };
enum class FontDesign { Ui, Mono, Icon };

/**
 * Turns a size (logical pixels, halves kept) and weight into a font. Japanese glyphs come from
 * the Noto CJK fonts through fontconfig's fallback.
 */
QFont velmoraFont(qreal pixelSize, FontWeight weight = FontWeight::Regular, FontDesign design = FontDesign::Ui);

} // namespace velmora
