/*
 * Builds the bar's row and links it with the root view in both directions: the root's signals
 * update the controls, and clicks and picks become calls on the root. showDestination() derives
 * everything that depends on the selected sidebar item, while onAddClicked() looks that item up
 * again when the button is pressed.
 */
#include "ui/mainwindow/MainTopBar.h"

#include "core/present/mainwindow/SidebarItem.h"
#include "core/text/PlatformWording.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraIconButton.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/mainwindow/SearchField.h"
#include "ui/mainwindow/SortControl.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velmora {

MainTopBar::MainTopBar(MainWindowView& root, QWidget* parent)
    : QWidget(parent)
    , m_root(root)
{
    setObjectName(QStringLiteral("mainTopBar"));
    auto* row = new QHBoxLayout(this);
    // The row sits 12 px lower than even margins would put it: 22 above, 10 below.
    row->setContentsMargins(20, 10 + 12, 20, 10);
    row->setSpacing(14);

    m_title = new VelmoraLabel(QString(), ThemeColor::TextPrimary, this);
    m_title->setObjectName(QStringLiteral("topBarTitle"));
    m_title->setFont(VelmoraTheme::ui(15.5, FontWeight::Semibold));
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // Takes the spare width, which keeps the title at the left and pushes the controls to the
    // right.
    row->addStretch(1);

    m_search = new SearchField(this);
    row->addWidget(m_search, 0, Qt::AlignVCenter);
    // The click empties the root's search text; the bar does not touch the field's text itself.
    connect(m_search, &SearchField::clearClicked, this, [this] { m_root.setSearchText(QString()); });
    connect(&m_root, &MainWindowView::searchFocusedChanged, m_search, &SearchField::setFocusedLook);

    m_sort = new SortControl(this);
    row->addWidget(m_sort, 0, Qt::AlignVCenter);
    connect(m_sort, &SortControl::picked, this, [this](JobSort key) { m_root.pickSort(key); });
    // Key and direction are read from the root together, so the control receives a matching pair.
    connect(&m_root, &MainWindowView::sortChanged, m_sort,
            [this] { m_sort->setOrder(m_root.sort(), m_root.sortAscending()); });

    m_reload = new VelmoraIconButton(PlatformWording::apply(QStringLiteral("再読み込み（⌘R）")), u"arrow.clockwise"_sym, this);
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    // Set separately so that the spoken name leaves out the key hint in the text above.
    m_reload->setAccessibleName(QStringLiteral("再読み込み"));
    row->addWidget(m_reload, 0, Qt::AlignVCenter);
    connect(m_reload, &QAbstractButton::clicked, &m_root, &MainWindowView::reload);

    // Created without a title; the showDestination() call at the end of the constructor fills it
    // in.
    m_add = new VelmoraPrimaryButton(QString(), u"plus"_sym, this);
    m_add->setObjectName(QStringLiteral("addButton"));
    row->addWidget(m_add, 0, Qt::AlignVCenter);
    connect(m_add, &QAbstractButton::clicked, this, &MainTopBar::onAddClicked);

    connect(&m_root, &MainWindowView::sidebarItemChanged, this, &MainTopBar::showDestination);
    // The connections above report later changes only, so the root's current state is copied once
    // here.
    m_sort->setOrder(m_root.sort(), m_root.sortAscending());
    m_search->setFocusedLook(m_root.searchFocused());
    showDestination();
}

void MainTopBar::showDestination()
{
    const SidebarItem item = m_root.sidebarItem();
    const bool services = item == SidebarItem::Services;
    m_title->setText(sidebarItemLabel(item));
    m_search->setSearchesServices(services);
    // Overview hides the sort menu as the services do, yet keeps the job wording on the add
    // button, because only Services counts as services.
    m_sort->setVisible(item != SidebarItem::Overview && !services);
    // Its keys (Ctrl+N, Ctrl+Shift+N) belong to the menu bar, whose commands have the same effect.
    const QString title = services ? QStringLiteral("サービスを追加") : QStringLiteral("新規ジョブ");
    m_add->setText(title);
    m_add->setAccessibleName(services ? title : QStringLiteral("新しいジョブを作成"));
}

void MainTopBar::onAddClicked()
{
    // Makes the same test as showDestination(), so the action matches the button's text; from
    // Overview it therefore requests a job.
    if (m_root.sidebarItem() == SidebarItem::Services) {
        m_root.setShowAddService(true);
    } else {
        m_root.requestAddJob();
    }
}

void MainTopBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The tint is looked up on each paint, so a repaint is enough to follow a change of
    // appearance.
    Surfaces::glassBar(painter, rect(), VelmoraTheme::glassTint(this), this);
}

} // namespace velmora
