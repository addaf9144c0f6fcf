#include "ui/kit/VelmoraFont.h"

#include <QFontDatabase>

namespace velmora {

namespace {

QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::Regular:
        return QFont::Normal;
    case FontWeight::Medium:
        return QFont::Medium;
    case FontWeight::Semibold:
        return QFont::DemiBold;
    case FontWeight::Bold:
        return QFont::Bold;
    }
    return QFont::Normal;
}

} // namespace

QFont velmoraFont(qreal pixelSize, FontWeight weight, FontDesign design)
{
    QFont font = design == FontDesign::Mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                            : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (design == FontDesign::Mono) {
        font.setStyleHint(QFont::Monospace);
    }
    // QFont::setPixelSize takes whole pixels only; a point size at 96 dpi keeps halves (1 px = 0.75 pt).
    font.setPointSizeF(pixelSize * 0.75);
    font.setWeight(qtWeight(weight));
    return font;
}

} // namespace velmora
