/*
 * Maps each sidebar destination to its raw value, label and symbol name through one constant
 * table, and finds a destination again from its raw value. Going out, the enumerator's number
 * picks the row; coming back, the rows are scanned for equal text.
 */
#include "core/present/mainwindow/SidebarItem.h"

#include <array>

namespace velmora {

namespace {

struct SidebarText
{
    SidebarItem item;
    const char16_t* raw;
    const char16_t* label;
    const char16_t* image;
};

// Rows must stay in the order of the enumeration, since textsOf uses the position: Paused has the
// value 4 and so reads the fifth row. A new destination needs a row here, a larger array size and
// an entry in allSidebarItems.
constexpr std::array<SidebarText, 7> kTexts{{
    {SidebarItem::Overview, u"overview", u"概要", u"square.grid.2x2"},
    {SidebarItem::AllJobs, u"allJobs", u"すべてのジョブ", u"list.bullet"},
    {SidebarItem::Running, u"running", u"実行中", u"play.circle"},
    {SidebarItem::Failing, u"failing", u"失敗", u"exclamationmark.triangle"},
    {SidebarItem::Paused, u"paused", u"一時停止", u"pause.circle"},
    {SidebarItem::Automations, u"automations", u"オートメーション", u"sparkles"},
    {SidebarItem::Services, u"services", u"サービス", u"server.rack"},
}};

const SidebarText& textsOf(SidebarItem item)
{
    return kTexts[static_cast<std::size_t>(item)];
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<SidebarItem>& allSidebarItems()
{
    static const QList<SidebarItem> items{SidebarItem::Overview, SidebarItem::AllJobs, SidebarItem::Running,
                                          SidebarItem::Failing,  SidebarItem::Paused,  SidebarItem::Automations,
                                          SidebarItem::Services};
    return items;
}

QString toString(SidebarItem item)
{
    return QString::fromUtf16(textsOf(item).raw);
}

std::optional<SidebarItem> sidebarItemFromString(const QString& text)
{
    for (const SidebarText& entry : kTexts) {
        if (text == QStringView(entry.raw)) {
            return entry.item;
        }
    }
    return std::nullopt;
}

QString sidebarItemLabel(SidebarItem item)
{
    return QString::fromUtf16(textsOf(item).label);
}

QString sidebarItemSystemImage(SidebarItem item)
{
    return QString::fromUtf16(textsOf(item).image);
}

} // namespace velmora
