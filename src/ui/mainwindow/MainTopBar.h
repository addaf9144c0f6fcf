#pragma once

#include <QWidget>

namespace velmora {

class MainWindowView;
class SearchField;
class SortControl;
class VelmoraIconButton;
class VelmoraLabel;
class VelmoraPrimaryButton;

/**
 * The bar above the main window's pane: the destination's title, the search field, the sort menu (list
 * destinations only), reload and the add button of the destination. It shows the root's fields and
 * writes through the root; it keeps no state of its own.
 */
class MainTopBar : public QWidget
{
    Q_OBJECT

public:
    explicit MainTopBar(MainWindowView& root, QWidget* parent = nullptr);

    VelmoraLabel* titleLabel() const { return m_title; }
    SearchField* searchField() const { return m_search; }
    SortControl* sortControl() const { return m_sort; }
    VelmoraIconButton* reloadButton() const { return m_reload; }
    VelmoraPrimaryButton* addButton() const { return m_add; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showDestination();
    void onAddClicked();

    MainWindowView& m_root;
    VelmoraLabel* m_title = nullptr;
    SearchField* m_search = nullptr;
    SortControl* m_sort = nullptr;
    VelmoraIconButton* m_reload = nullptr;
    VelmoraPrimaryButton* m_add = nullptr;
};

} // namespace velmora
