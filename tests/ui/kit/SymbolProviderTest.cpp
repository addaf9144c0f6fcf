/*
 * Checks that the symbol names used in the sources, the provider's table and the bundled icon
 * files agree, and that symbols are drawn in the colour, weight, size and scale asked for. One
 * test scans the source tree for names and looks them up; another walks the table in the opposite
 * direction, from row to resource. The drawing tests work on pixels, with render() as the
 * reference that paint() has to match. The scan depends on VELMORA_SOURCE_DIR being set in the
 * environment.
 */
#include "ui/kit/SymbolProvider.h"

#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

/** Every `"name"_sym` literal in the product's sources. */
QSet<QString> symbolLiteralsInSources()
{
    const QString root = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/src");
    // Takes a quoted text directly followed by _sym, with or without the u prefix, and captures
    // what is between the quotes: u"xmark"_sym gives xmark. A literal containing a backslash does
    // not match.
    static const QRegularExpression literal(QStringLiteral(R"re(u?"([^"\\]+)"_sym\b)re"));
    // A set, so a name used in several files is checked once.
    QSet<QString> names;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = literal.globalMatch(text); it.hasNext();) {
            names.insert(it.next().captured(1));
        }
    }
    return names;
}

} // namespace

TEST(SymbolProvider, EverySymbolNamedInTheSourcesHasABundledIcon)
{
    // Without the variable the scan would start at "/src", outside the project.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("VELMORA_SOURCE_DIR"));
    const QSet<QString> used = symbolLiteralsInSources();
    // Guards against an empty scan, with which the loop below would pass without checking a single
    // name.
    EXPECT_TRUE(used.contains(QStringLiteral("xmark"))) << "the scan must see the kit's own names";
    for (const QString& name : used) {
        SCOPED_TRACE(name.toStdString());
        // Two separate conditions: a name can be in the table while its file was left out of the
        // resources.
        EXPECT_TRUE(SymbolProvider::has(name)) << "add the name to the table in SymbolProvider.cpp";
        EXPECT_TRUE(QFile::exists(SymbolProvider::resourcePath(name)));
    }
}

TEST(SymbolProvider, EveryTableRowResolvesToAResource)
{
    // Starts as a null string, which sorts before a non-empty name, so the first row passes. The
    // strict comparison then rejects equal neighbours as well as a wrong order.
    QString previous;
    for (const auto& [name, file] : SymbolProvider::table()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_LT(previous, name) << "keep the table sorted and free of duplicates";
        previous = name;
        EXPECT_TRUE(QFile::exists(SymbolProvider::resourcePath(name)));
    }
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/velmora/icons/LICENSE")));
    EXPECT_TRUE(SymbolProvider::resourcePath(QStringLiteral("no.such.symbol")).isEmpty());
}

TEST(SymbolProvider, RendersInTheTintOnly)
{
    // The three channels differ widely, so swapping red and blue would miss the tolerance of 8.
    const QColor tint(57, 83, 177);
    const QImage image = SymbolProvider::render(u"xmark"_sym, 16, tint);
    ASSERT_EQ(image.size(), QSize(16, 16));
    int covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() >= 200) { // premultiplied storage blurs fainter pixels
                ++covered;
                EXPECT_NEAR(c.red(), tint.red(), 8);
                EXPECT_NEAR(c.green(), tint.green(), 8);
                EXPECT_NEAR(c.blue(), tint.blue(), 8);
            }
        }
    }
    // Shows that the loop had solid pixels to compare; a blank image would otherwise pass.
    EXPECT_GT(covered, 10);
    const QImage unknown = SymbolProvider::render(QStringLiteral("no.such.symbol"), 16, tint);
    EXPECT_EQ(unknown.size(), QSize(16, 16)) << "an unknown name draws nothing rather than failing";
    EXPECT_EQ(qAlpha(unknown.pixel(8, 8)), 0);
}

TEST(SymbolProvider, PaintingTwiceDrawsWhatEachCallAsksFor)
{
    // Painted symbols are kept for the next frame; a change of colour, weight, size or scale must not be
    // answered with an earlier rendering.
    struct Case
    {
        const char* name;
        QColor tint;
        FontWeight weight;
        qreal side;
        qreal scale;
    };
    // The order matters: a row mostly repeats an earlier one with one property changed, and the
    // last repeats the first after the others have been painted.
    const Case cases[] = {
        {"first", QColor(200, 30, 30), FontWeight::Regular, 15, 1},
        {"another colour", QColor(30, 30, 200), FontWeight::Regular, 15, 1},
        {"half transparent", QColor(30, 30, 200, 128), FontWeight::Regular, 15, 1},
        {"bolder", QColor(30, 30, 200), FontWeight::Bold, 15, 1},
        {"larger", QColor(30, 30, 200), FontWeight::Bold, 20, 1},
        {"twice the pixels", QColor(30, 30, 200), FontWeight::Bold, 20, 2},
        {"first again", QColor(200, 30, 30), FontWeight::Regular, 15, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The canvas is 24 logical pixels wide, so at scale 2 it has 48 device pixels. The ratio
        // set below lets the same box coordinates serve both scales.
        QImage painted(QSize(24, 24) * c.scale, QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(c.scale);
        painted.fill(Qt::transparent);
        // Copied while still blank, so both images start with the same size, ratio and transparent
        // pixels.
        QImage expected = painted;
        const QRectF box(2.5, 3, c.side, c.side);
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&painted);
            SymbolProvider::paint(painter, box, u"checkmark.circle"_sym, c.tint, c.weight);
        }
        {
            QPainter painter(&expected);
            painter.drawImage(box, SymbolProvider::render(u"checkmark.circle"_sym, c.side, c.tint, c.scale, c.weight));
        }
        EXPECT_TRUE(painted == expected);
        // Two empty images would also be equal, so the result is compared with a cleared copy too.
        QImage blank = painted;
        blank.fill(Qt::transparent);
        EXPECT_FALSE(painted == blank);
    }
}
