#include "ui/kit/VelmoraFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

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

qreal logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 0.0;
    return dpi > 0.0 ? dpi : 96.0;
}

} // namespace

QFont velmoraFont(qreal pixelSize, FontWeight weight, FontDesign design)
{
    QFont font = design == FontDesign::Mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                            : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (design == FontDesign::Mono) {
        font.setStyleHint(QFont::Monospace);
        // A monospace face that also has Japanese comes first: left to fallback, a line with Japanese in
        // it switches to the proportional CJK face and its columns stop lining up.
        font.setFamilies({QStringLiteral("Noto Sans Mono CJK JP"), font.family()});
    }
    // QFont::setPixelSize takes whole pixels only; a point size converted at the screen's logical dpi keeps
    // halves (at 96 dpi 1 px = 0.75 pt). The icon design is the ui font: it only sizes and weighs symbols.
    font.setPointSizeF(pixelSize * 72.0 / logicalDpi());
    font.setWeight(qtWeight(weight));
    return font;
}

} // namespace velmora
