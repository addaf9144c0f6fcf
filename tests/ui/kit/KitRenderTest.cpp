/*
 * Renders a gallery of kit controls in the light and dark appearances, writes pictures to disk and
 * compares chosen pixels with the theme's colours. The gallery is built once, with hover, pressed,
 * selected and disabled states fixed in its constructor, and the same widgets are then grabbed
 * under each mode, so the dark pass also covers widgets that already exist when the appearance
 * changes. Pictures of single controls are cut from the window background, which is why
 * translucent fills are compared with a colour blended over it. The fixture must have installed
 * its appearance before the gallery is constructed.
 */
#include "KitTestSupport.h"

#include "ui/kit/AuroraBackground.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraIconButton.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraNavigationRow.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraSectionHeader.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace velmora;
using velmora::test::blend;
using velmora::test::KitTest;
using velmora::test::near;
using velmora::test::rgb;

namespace {

// Puts `widget` in its hovered state without moving a pointer. The event is delivered before the
// call returns, and no leave event follows it here, so the state is still there for the later
// grabs.
void hover(QWidget* widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widget, &enter);
}

// Without a `parent` the label belongs to nobody yet, so the caller has to hand it to a widget
// that takes it in.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr)
{
    return new VelmoraLabel(text, ThemeColor::TextPrimary, parent);
}

/** Every kit control and container in its states, laid out on the window background. */
struct Gallery
{
    // Builds the rows from top to bottom, then shows the window, and only then sets the hovered
    // and pressed states, so these are applied to widgets that already have their final geometry.
    Gallery()
    {
        auto* column = new QVBoxLayout(&background);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(14);

        auto* buttons = new QHBoxLayout;
        primary = new VelmoraPrimaryButton(QStringLiteral("ジョブを追加"), u"plus"_sym);
        primaryHovered = new VelmoraPrimaryButton(QStringLiteral("保存"));
        primaryPressed = new VelmoraPrimaryButton(QStringLiteral("実行"), u"play.fill"_sym);
        primaryDisabled = new VelmoraPrimaryButton(QStringLiteral("無効"));
        primaryDisabled->setEnabled(false);
        secondary = new VelmoraSecondaryButton(QStringLiteral("キャンセル"));
        secondaryHovered = new VelmoraSecondaryButton(QStringLiteral("編集"), u"pencil"_sym);
        const QList<QWidget*> buttonRow{primary,         primaryHovered, primaryPressed,
                                        primaryDisabled, secondary,      secondaryHovered};
        for (QWidget* w : buttonRow) {
            buttons->addWidget(w);
        }
        // The stretch takes the spare width; without it the buttons could be spread across the
        // row.
        buttons->addStretch();
        // The buttons were created without a parent. Joining their row to the column, which is
        // installed on `background`, makes them its children, so they are deleted with it.
        column->addLayout(buttons);

        auto* icons = new QHBoxLayout;
        icon = new VelmoraIconButton(QStringLiteral("コピー"), u"doc.on.doc"_sym);
        iconHovered = new VelmoraIconButton(QStringLiteral("更新"), u"arrow.clockwise"_sym);
        iconDisabled = new VelmoraIconButton(QStringLiteral("その他"), u"ellipsis"_sym);
        iconDisabled->setEnabled(false);
        close = new VelmoraCloseButton;
        headerIcon = new VelmoraHeaderIcon(u"server.rack"_sym);
        const QList<QWidget*> iconRow{icon, iconHovered, iconDisabled, close, headerIcon};
        for (QWidget* w : iconRow) {
            icons->addWidget(w);
        }
        icons->addStretch();
        column->addLayout(icons);

        auto* navigation = new QHBoxLayout;
        // Three equal rows for three states: row 0 is selected below, row 1 gets the hover at the
        // end of the constructor, and row 2 stays idle for comparison.
        for (int i = 0; i < 3; ++i) {
            auto* row = new VelmoraNavigationRow;
            row->setFixedSize(150, 34);
            plainLabel(QStringLiteral("すべてのジョブ"), row)->move(14, 8);
            navigation->addWidget(row);
            navRows.append(row);
        }
        navRows[0]->setSelected(true);
        navigation->addStretch();
        column->addLayout(navigation);

        header = new VelmoraSectionHeader(QStringLiteral("Recent runs 最近"), QStringLiteral("24時間"));
        column->addWidget(header);

        auto* badges = new QHBoxLayout;
        badgeDanger = new VelmoraBadge(QStringLiteral("失敗"), ThemeColor::Danger);
        badges->addWidget(badgeDanger);
        badges->addWidget(new VelmoraBadge(QStringLiteral("scheduled")));
        badges->addWidget(new VelmoraBadge(QStringLiteral("12.5s"), ThemeColor::Success, true));
        badges->addStretch();
        column->addLayout(badges);

        card =
            new VelmoraCard(plainLabel(QStringLiteral("カードの内容 content")),
                            {.title = QStringLiteral("Schedule"), .trailing = new VelmoraBadge(QStringLiteral("3"))});
        column->addWidget(card);
        // The counterpart of `card` without the material: its fill can be compared with the plain
        // SolidSurface colour.
        solidCard = new VelmoraCard(plainLabel(QStringLiteral("solid surface")), {.usesMaterial = false});
        column->addWidget(solidCard);
        column->addStretch();

        background.resize(720, 460);
        background.show();
        // Lays the column out now instead of when the event loop next runs, so positions and sizes
        // are valid for the first grab.
        column->activate();
        hover(primaryHovered);
        hover(secondaryHovered);
        hover(iconHovered);
        hover(navRows[1]);
        // Holds the button down for as long as the gallery lives, without a click being emitted.
        primaryPressed->setDown(true);
    }

    // Cuts the widget's rectangle out of a picture of `background` instead of grabbing the widget
    // alone, so translucent parts and rounded corners show what lies behind them on screen.
    QImage grab(QWidget* widget)
    {
        return background.grab(QRect(widget->mapTo(&background, QPoint()), widget->size())).toImage();
    }

    // Constructed before the constructor body runs and owner of the widgets laid out in it: the
    // raw pointers below are valid only while the gallery lives.
    AuroraBackground background;
    VelmoraPrimaryButton* primary;
    VelmoraPrimaryButton* primaryHovered;
    VelmoraPrimaryButton* primaryPressed;
    VelmoraPrimaryButton* primaryDisabled;
    VelmoraSecondaryButton* secondary;
    VelmoraSecondaryButton* secondaryHovered;
    VelmoraIconButton* icon;
    VelmoraIconButton* iconHovered;
    VelmoraIconButton* iconDisabled;
    VelmoraCloseButton* close;
    VelmoraHeaderIcon* headerIcon;
    QList<VelmoraNavigationRow*> navRows;
    VelmoraSectionHeader* header;
    VelmoraBadge* badgeDanger;
    VelmoraCard* card;
    VelmoraCard* solidCard;
};

} // namespace

TEST_F(KitTest, RendersEveryComponentInLightAndDark)
{
    const QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/ui-renders");
    // Stops the test here, since without the folder no picture could be saved.
    ASSERT_TRUE(QDir().mkpath(dir));
    // Built while the fixture's light appearance is in force; the loop below changes the mode
    // under these same widgets.
    Gallery gallery;
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        const QString suffix = mode == AppearanceMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(suffix.toStdString());
        setMode(mode);
        const QColor bg = rgb(ThemeColor::Bg, mode);
        // Grabs one widget, or the whole gallery when `widget` is null, and writes it under a name
        // such as kit-primary-button-dark.png. A failed write is reported, but the picture is
        // still returned, so the colour checks go on.
        auto save = [&](const char* name, QWidget* widget) {
            const QImage image = widget == nullptr ? gallery.background.grab().toImage() : gallery.grab(widget);
            EXPECT_TRUE(image.save(dir + QStringLiteral("/kit-") + QString::fromLatin1(name) + u'-' + suffix +
                                   QStringLiteral(".png")));
            return image;
        };

        const QImage all = save("gallery", nullptr);
        // Sizes and sample points in this test are counted in image pixels, which equal widget
        // coordinates at a device pixel ratio of 1.
        EXPECT_EQ(all.size(), QSize(720, 460));
        // The point (5, 5) lies inside the 20 px margin, where no control covers the background.
        EXPECT_TRUE(near(all.pixel(5, 5), bg));

        const QImage primary = save("primary-button", gallery.primary);
        EXPECT_EQ(primary.height(), 30);
        // Sampled at half the 30 px height and close to the left edge, to meet the fill and not
        // the label.
        EXPECT_TRUE(near(primary.pixel(4, 15), rgb(ThemeColor::AccentIndigo, mode)));
        const QImage pressed = save("primary-button-pressed", gallery.primaryPressed);
        // Pressed, the accent is drawn at 75% over the background: a channel of 100 over 240
        // becomes 100 * 0.75 + 240 * 0.25 = 135.
        EXPECT_TRUE(near(pressed.pixel(4, 15),
                         blend(bg, VelmoraTheme::withOpacity(rgb(ThemeColor::AccentIndigo, mode), 0.75))));
        const QImage disabled = save("primary-button-disabled", gallery.primaryDisabled);
        EXPECT_TRUE(near(disabled.pixel(4, 15), rgb(ThemeColor::Surface, mode)));
        const QImage hovered = save("secondary-button-hovered", gallery.secondaryHovered);
        EXPECT_TRUE(near(hovered.pixel(4, 15), rgb(ThemeColor::SurfaceMuted, mode)));
        // The middle of the topmost pixel row, where the outline runs. The tolerance is 40 levels
        // per channel instead of the usual 2, as an antialiased line mixes with its neighbours.
        EXPECT_TRUE(near(hovered.pixel(hovered.width() / 2, 0),
                         blend(rgb(ThemeColor::SurfaceMuted, mode), rgb(ThemeColor::AccentText, mode)), 40));
        // These two are saved for looking at; only the writing of the file is checked.
        save("primary-button-hovered", gallery.primaryHovered);
        save("secondary-button", gallery.secondary);

        const QImage icon = save("icon-button", gallery.icon);
        EXPECT_EQ(icon.size(), QSize(30, 30));
        EXPECT_TRUE(near(icon.pixel(15, 3), rgb(ThemeColor::SurfaceMuted, mode)));
        const QImage iconHovered = save("icon-button-hovered", gallery.iconHovered);
        EXPECT_TRUE(near(iconHovered.pixel(15, 3), rgb(ThemeColor::Surface, mode)));
        save("icon-button-disabled", gallery.iconDisabled);
        save("close-button", gallery.close);
        const QImage headerIcon = save("header-icon", gallery.headerIcon);
        EXPECT_EQ(headerIcon.size(), QSize(32, 32));
        EXPECT_TRUE(near(headerIcon.pixel(16, 2), rgb(ThemeColor::AccentSoft, mode)));

        // The three rows are sampled at the same point, so a difference in colour comes from their
        // state alone.
        const QImage selectedRow = save("navigation-selected", gallery.navRows[0]);
        EXPECT_TRUE(near(selectedRow.pixel(120, 17), rgb(ThemeColor::AccentSoft, mode)));
        const QImage hoveredRow = save("navigation-hovered", gallery.navRows[1]);
        EXPECT_TRUE(near(hoveredRow.pixel(120, 17), rgb(ThemeColor::SurfaceMuted, mode)));
        const QImage idleRow = save("navigation-idle", gallery.navRows[2]);
        EXPECT_TRUE(near(idleRow.pixel(120, 17), bg));

        save("section-header", gallery.header);
        const QImage badge = save("badge-danger", gallery.badgeDanger);
        // The badge's tint is its own colour at 10% over the background, so the expected value
        // stays close to `bg`, and a missing tint would differ by only a tenth of the distance
        // between the two colours.
        EXPECT_TRUE(near(badge.pixel(2, badge.height() / 2),
                         blend(bg, VelmoraTheme::withOpacity(rgb(ThemeColor::Danger, mode), 0.1))));
        const QImage card = save("card", gallery.card);
        // The card fills the column: 720 px of window less the 20 px margin on either side.
        EXPECT_EQ(card.width(), 680);
        const QImage solid = save("card-solid", gallery.solidCard);
        EXPECT_TRUE(near(solid.pixel(solid.width() - 10, solid.height() / 2), rgb(ThemeColor::SolidSurface, mode)));
    }
}
