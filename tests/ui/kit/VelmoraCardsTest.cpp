/*
 * Checks the kit's cards, surfaces, section headers, badges and labels through their geometry and
 * their painted pixels. Card tests place the card in a shown background by way of Host, because
 * its size and position exist only after layout. Colour tests rebuild the expected colour by
 * blending theme colours in painting order and compare it with a grabbed pixel, allowing a small
 * difference. Surface tests draw straight into images, and one of them compares glass drawn
 * directly with the same glass replayed from a recorded picture.
 */
#include "KitTestSupport.h"

#include "ui/kit/AuroraBackground.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraSectionHeader.h"

#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QVBoxLayout>

using namespace velmora;
using velmora::test::blend;
using velmora::test::KitTest;
using velmora::test::near;
using velmora::test::rgb;

namespace {

// The font of a badge built with default arguments, as the counterpart to the monospaced one. It
// is returned by value, so it outlives the temporary badge.
QFont plainBadgeFont()
{
    return VelmoraBadge(QStringLiteral("x")).textFont();
}

QLabel* shortContent()
{
    auto* label = new QLabel(QStringLiteral("content"));
    label->setTextFormat(Qt::PlainText);
    // A fixed height makes card heights predictable whatever the font: 17 + 20 + 17 gives 54
    // without a header.
    label->setFixedHeight(20);
    return label;
}

/** A card laid out in a background of the given size, as a window would. */
struct Host
{
    // Lays the card out at once, without an event loop. Zero margins offer it the full width, and
    // the top alignment lets it keep its own height instead of being stretched to 400.
    explicit Host(VelmoraCard* card, QSize size = {300, 400})
    {
        background.resize(size);
        auto* column = new QVBoxLayout(&background);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(card, 0, Qt::AlignTop);
        background.layout()->activate();
        background.show();
        // Activated again because showing can polish the widgets and invalidate the first layout.
        background.layout()->activate();
    }
    // Owns the card, which becomes its child through the layout. The card pointer a test holds is
    // valid as long as its Host.
    AuroraBackground background;
};

} // namespace

TEST_F(KitTest, CardHeaderLineOnlyWithTitleOrTrailing)
{
    auto* bare = new VelmoraCard(shortContent());
    Host bareHost(bare);
    EXPECT_EQ(bare->headerRow(), nullptr);
    EXPECT_EQ(bare->content()->geometry().topLeft(), QPoint(17, 17)) << "no 12 px gap without a header";
    EXPECT_EQ(bare->width(), 300) << "fills the offered width";
    EXPECT_EQ(bare->height(), 17 + 20 + 17) << "hugs its content";

    auto* titled = new VelmoraCard(shortContent(), {.title = QStringLiteral("recent runs")});
    Host titledHost(titled);
    ASSERT_NE(titled->headerRow(), nullptr);
    EXPECT_EQ(titled->titleHeader()->shownTitle(), u"RECENT RUNS");
    // The content starts below the top padding, the header row and the 12 px gap.
    EXPECT_EQ(titled->content()->y(), 17 + titled->headerRow()->height() + 12);

    auto* trailing = new QLabel(QStringLiteral("3"));
    auto* trailingOnly = new VelmoraCard(shortContent(), {.trailing = trailing});
    Host trailingHost(trailingOnly);
    ASSERT_NE(trailingOnly->headerRow(), nullptr);
    EXPECT_EQ(trailingOnly->titleHeader(), nullptr);
    // Maps the label's right edge into card coordinates. In a card 300 wide it must be at 283, the
    // right padding away from the card's edge.
    EXPECT_EQ(trailing->mapTo(trailingOnly, QPoint(trailing->width(), 0)).x(), 300 - 17)
        << "a trailing view without a title still sits at the trailing edge";
}

TEST_F(KitTest, CardMinHeightKeepsContentTopLeadingAndExpandsFillsItsContainer)
{
    auto* tall = new VelmoraCard(shortContent(), {.minHeight = 250});
    Host host(tall);
    // The content needs just 54 px, so the minimum decides the height, and the spare room must go
    // below the content.
    EXPECT_EQ(tall->height(), 250);
    EXPECT_EQ(tall->content()->geometry().topLeft(), QPoint(17, 17));

    QWidget container;
    container.resize(300, 500);
    auto* column = new QVBoxLayout(&container);
    column->setContentsMargins(0, 0, 0, 0);
    auto* expanding = new VelmoraCard(shortContent(), {.expands = true});
    // Added without an alignment, unlike in Host, so the layout can hand the card the full 500 px.
    column->addWidget(expanding);
    container.show();
    column->activate();
    EXPECT_EQ(expanding->height(), 500);
    EXPECT_EQ(expanding->content()->y(), 17);
}

TEST_F(KitTest, CardSurfaceIsGlassOrSolid)
{
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        // Set before the cards are built, so that construction and painting both see the mode
        // under test.
        setMode(mode);
        auto* glass = new VelmoraCard(shortContent(), {.padding = {17, 17, 17, 80}});
        Host glassHost(glass);
        auto* solid = new VelmoraCard(shortContent(), {.padding = {17, 17, 17, 80}, .usesMaterial = false});
        Host solidHost(solid);
        // In the 300 px card this is (280, 30): inside the surface, but far to the right of the
        // short text, so the sample shows the surface alone.
        const QPoint inside(glass->width() - 20, 30);
        const QColor bg = rgb(ThemeColor::Bg, mode);
        // Follows the painting order: the material over the background, then the glass tint over
        // that. Blending translucent layers in another order gives another colour.
        const QColor glassExpected = blend(blend(bg, VelmoraTheme::material(glass)), rgb(ThemeColor::GlassTint, mode));
        EXPECT_TRUE(near(glassHost.background.grab().toImage().pixel(inside), glassExpected));
        EXPECT_TRUE(near(solidHost.background.grab().toImage().pixel(inside), rgb(ThemeColor::SolidSurface, mode)));
        // The border is centred on an outline inset by half a pixel, so the whole 1 px line is inside the
        // card's frame; the fill reaches the line's middle.
        const QColor halfFill = blend(bg, VelmoraTheme::withOpacity(rgb(ThemeColor::SolidSurface, mode), 0.5));
        // The border line covers the whole edge pixel, over a fill that reached just half of it.
        const QColor edge = blend(halfFill, rgb(ThemeColor::Border, mode));
        // Sampled in the middle of the top edge, away from the rounded corners. The tolerance is
        // wider because partly covered pixels add rounding.
        EXPECT_TRUE(near(solidHost.background.grab().toImage().pixel(solid->width() / 2, 0), edge, 4));
    }
}

TEST(Surfaces, CentredBorderHalfOutsideInnerBorderInsideGlowNothing)
{
    const QColor red(200, 0, 0);
    auto paint = [](auto&& draw) {
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        draw(painter);
        // Ended by hand because the painter is still in scope at the return, and the image must
        // not be handed over while it is being painted on.
        painter.end();
        return image;
    };
    const QRectF frame(0, 0, 20, 20);
    // The line fills pixel column 0 and leaves column 1 untouched, so the stroke is exactly 1 px
    // wide and starts at the frame's edge.
    const QImage inner = paint([&](QPainter& p) { Surfaces::border(p, frame, red, 0); });
    EXPECT_EQ(qAlpha(inner.pixel(0, 10)), 255) << "an inner stroke is wholly inside";
    EXPECT_EQ(qAlpha(inner.pixel(1, 10)), 0);
    // Radius 0 gives square corners (Qt's rasteriser covers a stroked corner pixel by three quarters).
    EXPECT_GT(qAlpha(inner.pixel(0, 0)), 128);
    // With a radius of 8 the curve passes well inside the corner pixel, which must stay empty.
    const QImage rounded = paint([&](QPainter& p) { Surfaces::border(p, frame, red, 8); });
    EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);

    const QImage centred = paint([&](QPainter& p) { Surfaces::solidSurface(p, frame, 0, red, nullptr); });
    // Half a red stroke over white comes to about (255 + 200) / 2 = 227 in red and 255 / 2 = 127
    // in green. A full stroke would give green 0 and no stroke 255, so the limits below tell the
    // three apart.
    const QColor edge = QColor::fromRgba(centred.pixel(0, 10));
    EXPECT_GT(edge.red(), 200) << "half the centred stroke lands inside, over the white fill";
    EXPECT_LT(edge.green(), 200);
    EXPECT_GT(edge.green(), 50) << "and only half: the other half is outside the frame";

    const QImage plain = paint([&](QPainter& p) { Surfaces::glassBar(p, frame, red, nullptr); });
    const QImage glowing = paint([&](QPainter& p) {
        Surfaces::glassBar(p, frame, red, nullptr);
        Surfaces::glow(p, frame, Qt::green, 8, 3);
    });
    // Compares all pixels exactly: the call to glow must leave the picture as it was.
    EXPECT_EQ(plain, glowing);
}

TEST_F(KitTest, GlassFromTheCacheLooksAsPaintedAfreshInEveryColourPositionAndScale)
{
    // Each case paints the same shape as one before it with one thing changed, so an entry kept under too
    // narrow a key would show here. The reference goes through a picture, which never takes the cache.
    struct Case
    {
        const char* name;
        AppearanceMode mode;
        QRectF rect;
        qreal tintOpacity;
        bool strongBorder;
        QPointF translation;
        qreal scale;
    };
    // Position is tested in two ways: (10.25, 10.75) changes the fraction of a pixel, while the
    // shift by (7, 3) keeps it. Scale 1.5 changes it too, since 10.5 becomes 15.75 device pixels.
    const Case cases[] = {
        {"plain", AppearanceMode::Light, {10.5, 10.5, 120, 40}, 1.0, false, {}, 1},
        {"hover tint", AppearanceMode::Light, {10.5, 10.5, 120, 40}, 1.6, false, {}, 1},
        {"strong border", AppearanceMode::Light, {10.5, 10.5, 120, 40}, 1.0, true, {}, 1},
        {"dark", AppearanceMode::Dark, {10.5, 10.5, 120, 40}, 1.0, false, {}, 1},
        {"back to light", AppearanceMode::Light, {10.5, 10.5, 120, 40}, 1.0, false, {}, 1},
        {"another sub-pixel start", AppearanceMode::Light, {10.25, 10.75, 120, 40}, 1.0, false, {}, 1},
        {"translated", AppearanceMode::Light, {10.5, 10.5, 120, 40}, 1.0, false, {7, 3}, 1},
        {"twice the pixels", AppearanceMode::Light, {10.5, 10.5, 120, 40}, 1.0, false, {}, 2},
        {"one and a half", AppearanceMode::Light, {10.5, 10.5, 120, 40}, 1.0, false, {}, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMode(c.mode);
        const QColor tint = VelmoraTheme::withOpacity(VelmoraTheme::glassTint(), c.tintOpacity);
        const QColor border = c.strongBorder ? VelmoraTheme::borderStrong() : VelmoraTheme::border();
        // Makes a blank canvas with room for the shape in its furthest position: translated, it
        // ends at 137.5 by 53.5 within 160 by 70. At scale 1.5 the canvas has 240 by 105 device
        // pixels.
        auto image = [&] {
            QImage canvas(QSize(160, 70) * c.scale, QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(c.scale);
            canvas.fill(Qt::transparent);
            return canvas;
        };
        QImage cached = image();
        {
            QPainter painter(&cached);
            painter.translate(c.translation);
            Surfaces::glass(painter, c.rect, 14, tint, border, nullptr);
        }
        // Holds drawing commands rather than pixels. The translation is recorded with them, so the
        // replay below needs none of its own.
        QPicture recorded;
        {
            QPainter painter(&recorded);
            painter.translate(c.translation);
            Surfaces::glass(painter, c.rect, 14, tint, border, nullptr);
        }
        QImage fresh = image();
        {
            QPainter painter(&fresh);
            painter.drawPicture(0, 0, recorded);
        }
        // The largest difference in a single channel over the whole image, so one bad pixel is
        // enough to fail.
        int worst = 0;
        int covered = 0;
        for (int y = 0; y < fresh.height(); ++y) {
            for (int x = 0; x < fresh.width(); ++x) {
                const QRgb a = cached.pixel(x, y);
                const QRgb b = fresh.pixel(x, y);
                covered += qAlpha(b) > 0 ? 1 : 0;
                // Layers composed in another order round differently by a step or two.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        // Requires 3000 covered pixels at scale 1, out of the shape's 4800, and 12000 at scale 2.
        // This rules out a match between two empty images, with slack for the rounded corners.
        EXPECT_GT(covered, 100 * 30 * c.scale * c.scale);
        EXPECT_LE(worst, 2);
    }
}

TEST_F(KitTest, SectionHeaderUpperCasesLatinOnly)
{
    VelmoraSectionHeader header(QStringLiteral("Backup 日次 2件"), QStringLiteral("detail"));
    // The Japanese characters have no case and must come through unchanged.
    EXPECT_EQ(header.shownTitle(), u"BACKUP 日次 2件");
    EXPECT_EQ(header.detail(), std::optional<QString>(QStringLiteral("detail")));
    const QFont title = VelmoraSectionHeader::titleFont();
    EXPECT_EQ(title.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_NEAR(title.letterSpacing(), 0.8, 1.0 / 64); // QFont keeps spacing in 1/64 px
    EXPECT_EQ(title.weight(), QFont::DemiBold);
    EXPECT_EQ(VelmoraSectionHeader::detailFont().weight(), QFont::Medium);
    // The header takes the spare width of its row.
    EXPECT_EQ(header.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(KitTest, BadgeTintsItsColourAtTenPercent)
{
    AuroraBackground window;
    window.resize(200, 40);
    auto* badge = new VelmoraBadge(QStringLiteral("失敗"), ThemeColor::Danger, false, &window);
    // The badge is in no layout, so without this it would not have the size its text asks for.
    badge->resize(badge->sizeHint());
    const QColor danger = rgb(ThemeColor::Danger, AppearanceMode::Light);
    // No mode is set in this test; it relies on the fixture starting in light mode.
    EXPECT_EQ(badge->resolvedColor(), danger);
    const QColor tint = blend(rgb(ThemeColor::Bg, AppearanceMode::Light), VelmoraTheme::withOpacity(danger, 0.1));
    // Three pixels from the left and at half height: inside the badge, but before the text begins
    // and clear of the corners.
    EXPECT_TRUE(near(window.grab().toImage().pixel(3, badge->height() / 2), tint));
    EXPECT_EQ(badge->accessibleName(), u"失敗");

    VelmoraBadge mono(QStringLiteral("1234"), ThemeColor::TextSecondary, true);
    EXPECT_TRUE(velmora::test::isMonospaced(mono.textFont()));
    // The default badge serves as a control, so a check that called every font monospaced would
    // fail here.
    EXPECT_FALSE(velmora::test::isMonospaced(plainBadgeFont()));
    VelmoraBadge plain(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(plain.role(), ThemeColor::TextSecondary);
    EXPECT_EQ(plain.text(), u"<b>x</b>") << "shown verbatim";
    // No line limit: a narrow badge grows in height instead of cutting its text.
    VelmoraBadge longBadge(QStringLiteral("word word word word word word word word"));
    // At 60 px the words have to wrap, so the height must exceed that of the size hint.
    EXPECT_GT(longBadge.heightForWidth(60), longBadge.sizeHint().height());
}

TEST_F(KitTest, LabelTakesItsRoleColourWhenPainted)
{
    VelmoraLabel label(QStringLiteral("<b>name</b>"), ThemeColor::TextSecondary);
    // Plain text keeps the tags visible as typed instead of turning the name bold.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    // Grabbing makes the label paint, and the palette takes the role's colour then. After the mode
    // changes it has to be grabbed again before the new colour can be read.
    label.grab();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), rgb(ThemeColor::TextSecondary, AppearanceMode::Light));
    setMode(AppearanceMode::Dark);
    label.grab();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), rgb(ThemeColor::TextSecondary, AppearanceMode::Dark));
}
