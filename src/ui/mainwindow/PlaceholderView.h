#pragma once

#include <QStringList>
#include <QWidget>

namespace velmora {

/**
 * A plain stand-in for a view that is not built yet (an inspector or a pane): a heading and a line
 * saying what will be shown here. `arguments()` keeps what it was built with, so callers can be checked.
 */
class PlaceholderView : public QWidget
{
    Q_OBJECT

public:
    PlaceholderView(const QString& title, const QString& detail, QStringList arguments, QWidget* parent = nullptr);

    const QStringList& arguments() const { return m_arguments; }
    /** A newer value of what it shows. */
    void setArguments(QStringList arguments);

private:
    QStringList m_arguments;
};

} // namespace velmora
