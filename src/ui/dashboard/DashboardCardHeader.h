#pragma once

#include "core/present/theme/ThemeTint.h"

#include <QString>
#include <QWidget>

namespace velmora {

class DashboardLabel;

/** A dashboard card's header row: symbol, title, and a count text at the trailing edge. */
class DashboardCardHeader : public QWidget
{
    Q_OBJECT

public:
    DashboardCardHeader(const QString& icon, const QString& title, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    QString title() const;
    /** The count text; never wrapped or compressed. */
    void setPill(const QString& text, ThemeColor color);
    QString pillText() const;
    ThemeTint pillColor() const;

private:
    QString m_icon;
    DashboardLabel* m_title;
    DashboardLabel* m_pill;
};

} // namespace velmora
