/*
 * Lays out a heading and a wrapping detail line at the top of a plain widget, and stores a list of
 * arguments that is never displayed.
 */
#include "ui/mainwindow/PlaceholderView.h"

#include "ui/kit/VelmoraTheme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

void fill(QWidget* widget, const QString& title, const QString& detail)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(8);
    auto* heading = new QLabel(title, widget);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    // Stops QLabel from detecting rich text, so a title containing markup appears as written.
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(VelmoraTheme::ui(17, FontWeight::Semibold));
    auto* line = new QLabel(detail, widget);
    line->setObjectName(QStringLiteral("placeholderDetail"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(VelmoraTheme::ui(13));
    column->addWidget(heading);
    column->addWidget(line);
    column->addStretch(1);
}

} // namespace

PlaceholderView::PlaceholderView(const QString& title, const QString& detail, QStringList arguments, QWidget* parent)
    : QWidget(parent)
    , m_arguments(std::move(arguments))
{
    fill(this, title, detail);
}

// Replaces only the stored list. The labels are set once in the constructor and don't depend on
// it, so nothing is repainted.
void PlaceholderView::setArguments(QStringList arguments)
{
    m_arguments = std::move(arguments);
}

} // namespace velmora
