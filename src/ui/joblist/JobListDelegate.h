#pragma once

#include "ui/joblist/JobListContext.h"

#include <QFont>
#include <QRectF>
#include <QStyledItemDelegate>

#include <optional>

namespace velmora {

class JobListModel;

/**
 * Paints every row of the list (headings, job, automation and routine cards, gaps) and answers what lies
 * under a point: the hover buttons, hit-tested here so that a press on one never reaches the row's click,
 * and the help texts of the dot and the buttons. A row's rectangle holds the 10 px spacing above it (and
 * the list's bottom padding below the last row).
 */
class JobListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    static constexpr int cardMargin = 20;
    static constexpr int gapHeight = 5;
    static constexpr int quickActionSide = 24;

    struct ActionHit
    {
        JobListQuickAction action;
        QRectF rect;
    };

    JobListDelegate(JobListContext& context, const JobListModel& model, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    /** The card inside a row's rectangle. */
    QRectF cardRect(const QRect& rowRect) const;
    /** The hover buttons of a hovered item row, where they are painted; none otherwise. */
    QList<ActionHit> quickActionHits(const QModelIndex& index, const QRect& rowRect) const;
    /** The help text of the dot or a hover button under `pos`, else an empty text. */
    QString helpAt(const QModelIndex& index, const QRect& rowRect, const QPoint& pos) const;

    /** The shared spinner's phase, in degrees. */
    void setSpinnerAngle(int degrees) { m_spinnerAngle = degrees; }
    int itemHeight() const { return m_cardHeight; }

private:
    struct Fonts
    {
        QFont name;
        QFont countdown;
        QFont chip;
        QFont description;
        QFont trailingMedium;
        QFont trailing;
        QFont headerTitle;
        QFont headerCount;
        QFont headerDetail;
    };

    void paintHeader(QPainter& painter, const QRect& rowRect, int row, const QWidget* widget) const;
    void paintItem(QPainter& painter, const QRect& rowRect, const QModelIndex& index, const JobListItem& item,
                   const QWidget* widget) const;
    void paintSpinner(QPainter& painter, const QRectF& frame, const QWidget* widget) const;
    void paintQuickActions(QPainter& painter, const QList<ActionHit>& hits, const QWidget* widget) const;
    QRectF lineOne(const QRect& rowRect) const;
    QRectF dotFrame(const QRect& rowRect, bool running) const;

    JobListContext& m_context;
    const JobListModel& m_model;
    Fonts m_fonts;
    int m_lineOne = 20;
    int m_lineTwo = 20;
    int m_cardHeight = 71;
    int m_headerHeight = 30;
    int m_spinnerAngle = 0;
    /** The button a press went down on, until its release. */
    std::optional<std::pair<QString, JobListQuickAction::Id>> m_pressed;
};

} // namespace velmora
