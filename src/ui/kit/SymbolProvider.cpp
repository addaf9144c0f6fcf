/*
 * Turns a symbol name into a tinted icon by looking the name up in a fixed table, loading the
 * matching SVG from the Qt resources and recolouring its rendering. Painting goes through a
 * bounded cache of finished images, shared by all callers and guarded by a mutex, and falls back
 * to a fresh rendering on a miss. Below it, a second cache keeps SVG text per file and weight, so
 * a new size or colour renders again without reading the file again. Resources are registered on
 * the first path lookup, which rendering makes before it opens any file.
 */
#include "ui/kit/SymbolProvider.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

// Q_INIT_RESOURCE must be called outside any namespace.
static void initVelmoraIcons()
{
    Q_INIT_RESOURCE(velmora_icons);
}

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(symbolProviderLog, "com.velmora.SymbolProvider")

using namespace Qt::StringLiterals;

// Symbol name -> Tabler icon (MIT, see icons/LICENSE). Keep sorted by name.
const QList<std::pair<QString, QString>>& symbolTable()
{
    // Several names may share one icon: "arrow.up.forward.app" and "arrow.up.right.square" both
    // give the external-link file. The part before the slash is the folder, so an outline and a
    // filled variant need separate rows, as "circle" and "circle.fill" have.
    static const QList<std::pair<QString, QString>> rows{
        {u"arrow.clockwise"_s, u"outline/refresh"_s},
        {u"arrow.down"_s, u"outline/arrow-down"_s},
        {u"arrow.up"_s, u"outline/arrow-up"_s},
        {u"arrow.up.forward"_s, u"outline/arrow-up-right"_s},
        {u"arrow.up.forward.app"_s, u"outline/external-link"_s},
        {u"arrow.up.right.square"_s, u"outline/external-link"_s},
        {u"bell"_s, u"outline/bell"_s},
        {u"bell.badge"_s, u"outline/bell-ringing"_s},
        {u"calendar"_s, u"outline/calendar"_s},
        {u"calendar.badge.clock"_s, u"outline/calendar-time"_s},
        {u"checkmark"_s, u"outline/check"_s},
        {u"checkmark.circle"_s, u"outline/circle-check"_s},
        {u"checkmark.circle.fill"_s, u"filled/circle-check"_s},
        {u"chevron.down"_s, u"outline/chevron-down"_s},
        {u"chevron.right"_s, u"outline/chevron-right"_s},
        {u"chevron.up"_s, u"outline/chevron-up"_s},
        {u"circle"_s, u"outline/circle"_s},
        {u"circle.fill"_s, u"filled/circle"_s},
        {u"clock"_s, u"outline/clock"_s},
        {u"clock.arrow.circlepath"_s, u"outline/history"_s},
        {u"clock.badge.checkmark"_s, u"outline/clock-check"_s},
        {u"cloud"_s, u"outline/cloud"_s},
        {u"cpu"_s, u"outline/cpu"_s},
        {u"cylinder.split.1x2"_s, u"outline/database"_s},
        {u"doc.on.doc"_s, u"outline/copy"_s},
        {u"ellipsis"_s, u"outline/dots"_s},
        {u"exclamationmark.circle"_s, u"outline/alert-circle"_s},
        {u"exclamationmark.circle.fill"_s, u"filled/alert-circle"_s},
        {u"exclamationmark.triangle"_s, u"outline/alert-triangle"_s},
        {u"exclamationmark.triangle.fill"_s, u"filled/alert-triangle"_s},
        {u"externaldrive"_s, u"outline/server-2"_s},
        {u"eye"_s, u"outline/eye"_s},
        {u"folder"_s, u"outline/folder"_s},
        {u"gearshape"_s, u"outline/settings"_s},
        {u"info.circle"_s, u"outline/info-circle"_s},
        {u"list.bullet"_s, u"outline/list"_s},
        {u"list.number"_s, u"outline/list-numbers"_s},
        {u"macwindow"_s, u"outline/app-window"_s},
        {u"magnifyingglass"_s, u"outline/search"_s},
        {u"pause.circle"_s, u"outline/circle-pause"_s},
        {u"pencil"_s, u"outline/pencil"_s},
        {u"play.circle"_s, u"outline/circle-play"_s},
        {u"play.fill"_s, u"filled/player-play"_s},
        {u"plus"_s, u"outline/plus"_s},
        {u"power"_s, u"outline/power"_s},
        {u"questionmark.circle.fill"_s, u"filled/help-circle"_s},
        {u"rectangle.3.group"_s, u"outline/layout-board"_s},
        {u"server.rack"_s, u"outline/server"_s},
        {u"slider.horizontal.3"_s, u"outline/adjustments-horizontal"_s},
        {u"sparkle"_s, u"outline/sparkle"_s},
        {u"sparkles"_s, u"outline/sparkles"_s},
        {u"speedometer"_s, u"outline/gauge"_s},
        {u"square.and.pencil"_s, u"outline/edit"_s},
        {u"square.grid.2x2"_s, u"outline/layout-grid"_s},
        {u"stop.fill"_s, u"filled/player-stop"_s},
        {u"terminal"_s, u"outline/terminal-2"_s},
        {u"timer"_s, u"outline/stopwatch"_s},
        {u"trash"_s, u"outline/trash"_s},
        {u"tray.and.arrow.down"_s, u"outline/inbox"_s},
        {u"waveform.path.ecg"_s, u"outline/activity-heartbeat"_s},
        {u"xmark"_s, u"outline/x"_s},
        {u"xmark.circle.fill"_s, u"filled/circle-x"_s},
    };
    return rows;
}

// Hashed view of the table, built once on first use, so that painting does not scan the rows for
// each symbol. If a name appeared twice, the later row would win, because insert replaces the
// earlier value.
const QHash<QString, QString>& lookup()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto& [symbol, file] : symbolTable()) {
            m.insert(symbol, file);
        }
        return m;
    }();
    return map;
}

// Outline icons are strokes of width 2 on a 24-unit grid; heavier weights get heavier strokes, as
// symbol weights do.
QByteArray strokeWidth(FontWeight weight)
{
    switch (weight) {
    case FontWeight::Regular:
        return "1.75";
    case FontWeight::Medium:
        return "2";
    case FontWeight::Semibold:
        return "2.25";
    case FontWeight::Bold:
        return "2.5";
    }
    // Reached only by a value outside the four enumerators; it keeps the width the outline files
    // are drawn with.
    return "2";
}

// Returns the SVG text with its strokes adjusted to the weight, by plain text replacement before
// parsing. For Bold, stroke-width="2" becomes stroke-width="2.5". The match is exact, so a file
// without that text comes back unchanged at every weight, and a new outline icon must spell the
// attribute this way to follow the weight.
QByteArray svgData(const QString& path, FontWeight weight)
{
    static QHash<QString, QByteArray> cache;
    // The path ends in ".svg", so the appended weight number cannot run into a digit of the file
    // name.
    const QString key = path + QString::number(static_cast<int>(weight));
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) {
        return *it;
    }
    QFile file(path);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly)) {
        data = file.readAll();
        const QByteArray heavier = QByteArray("stroke-width=\"") + strokeWidth(weight) + QByteArray("\"");
        data.replace(QByteArray("stroke-width=\"2\""), heavier);
    }
    // A file that did not open is stored as empty data too, so later calls return that without
    // another attempt.
    cache.insert(key, data);
    return data;
}

// One rendered symbol: the name, weight and colour it was drawn in and its size in device pixels.
struct RenderedKey
{
    QString symbol;
    int weight = 0;
    int pixels = 0;
    quint64 tint = 0;
    // Part of the key because the ratio is stored in the image: 32 pixels are 16 logical units at
    // ratio 2 but 32 at ratio 1, so the two must not share an entry.
    qreal devicePixelRatio = 1;

    bool operator==(const RenderedKey&) const = default;
};

size_t qHash(const RenderedKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.symbol, key.weight, key.pixels, key.tint, key.devicePixelRatio);
}

struct RenderedCache
{
    QMutex mutex;
    // Entries are inserted with the default cost of 1, so the limit is 256 images whatever their
    // size; beyond it the least recently used go first.
    QCache<RenderedKey, QImage> images{256};
};

RenderedCache& renderedCache()
{
    static RenderedCache cache;
    return cache;
}

// Rows and toolbars paint the same few symbols in the same few colours on every frame; parsing and
// rendering the SVG each time dominated a list's scroll frame. Images rather than pixmaps: the raster
// engine blits either alike, and an image may be painted from any thread.
QImage renderedSymbol(const QString& symbol, qreal side, const QColor& tint, qreal dpr, FontWeight weight)
{
    RenderedCache& cache = renderedCache();
    // The pixel count must be computed as in `render`. It rounds up, so a side of 15 at ratio 1.5
    // gives 22.5 and then 23 pixels, and sides of 15.2 and 15.8 at ratio 1 share the 16-pixel
    // entry.
    const RenderedKey key{symbol, static_cast<int>(weight), std::max(1, static_cast<int>(std::ceil(side * dpr))),
                          static_cast<quint64>(tint.rgba64()), dpr};
    {
        const QMutexLocker lock(&cache.mutex);
        if (const QImage* cached = cache.images.object(key)) {
            // Copied while the lock is held, since the cache owns the object and another insert or
            // a clear may delete it. QImage shares its pixels, so the copy is cheap.
            return *cached;
        }
    }
    // Rendered without holding the lock, so a slow SVG does not block other users of the cache.
    // Two callers missing the same key may both render it; the later insert replaces the earlier
    // image.
    QImage image = SymbolProvider::render(symbol, side, tint, dpr, weight);
    const QMutexLocker lock(&cache.mutex);
    cache.images.insert(key, new QImage(image));
    return image;
}

} // namespace

const QList<std::pair<QString, QString>>& SymbolProvider::table()
{
    return symbolTable();
}

// Images already handed out stay valid because they share the pixel data. The SVG text cache is
// kept, so the next paint renders again but does not reread the files.
void SymbolProvider::releaseCache()
{
    RenderedCache& cache = renderedCache();
    const QMutexLocker lock(&cache.mutex);
    cache.images.clear();
}

qsizetype SymbolProvider::cachedRenderings()
{
    RenderedCache& cache = renderedCache();
    const QMutexLocker lock(&cache.mutex);
    return cache.images.count();
}

bool SymbolProvider::has(const QString& symbol)
{
    return lookup().contains(symbol);
}

QString SymbolProvider::resourcePath(const QString& symbol)
{
    // A function-local static runs the registration exactly once, before the first path is
    // returned; without it, paths into the icon resource might not resolve.
    static const bool initialised = [] {
        initVelmoraIcons();
        return true;
    }();
    Q_UNUSED(initialised);
    const auto it = lookup().constFind(symbol);
    if (it == lookup().constEnd()) {
        return {};
    }
    // For "xmark" this gives ":/velmora/icons/outline/x.svg".
    return u":/velmora/icons/"_s + *it + u".svg"_s;
}

qreal SymbolProvider::boxSize(qreal textSize)
{
    // Tabler draws inside a 2-unit margin of its 24-unit box; 1.25 × the text size makes the visible
    // glyph about as tall as a symbol set beside text of that size.
    return std::round(textSize * 1.25);
}

QImage SymbolProvider::render(const QString& symbol, qreal side, const QColor& tint, qreal devicePixelRatio,
                              FontWeight weight)
{
    const QString path = resourcePath(symbol);
    // At least one pixel, so that a zero or negative side still yields a valid image to paint on.
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (path.isEmpty()) {
        // Remembers the names already reported, so an unknown symbol painted on every frame logs
        // one warning. The caller gets a fully transparent image of the requested size.
        static QSet<QString> warned;
        if (!warned.contains(symbol)) {
            warned.insert(symbol);
            qCWarning(symbolProviderLog) << "no icon for symbol" << symbol;
        }
        image.setDevicePixelRatio(devicePixelRatio);
        return image;
    }
    QSvgRenderer renderer(svgData(path, weight));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The target is given in device pixels, which holds only while the image still has ratio 1;
    // the real ratio is set after painting ends.
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // Keep the icon's coverage, replace its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the tint by the alpha already there: a pixel half covered by an edge
    // becomes the tint at half strength, and empty pixels stay empty. The SVG's own colours are
    // lost.
    painter.fillRect(image.rect(), tint);
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void SymbolProvider::paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& tint,
                           FontWeight weight)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0 || !has(symbol)) {
        render(symbol, 1, tint); // reports the unknown name once
        return;
    }
    // A painter without a device is treated as ratio 1.
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // A 30 × 20 rect at the origin gives a side of 20 and a target starting at (5, 0). The cached
    // image is scaled into this square, which absorbs the rounding up to whole pixels.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, renderedSymbol(symbol, side, tint, dpr, weight));
}

} // namespace velmora
