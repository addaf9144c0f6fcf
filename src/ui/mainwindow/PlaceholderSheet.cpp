/*
 * Builds a dialog with a placeholder view above a close button. The arguments go into that view,
 * and the dialog reads them back from there without a copy of its own.
 */
#include "ui/mainwindow/PlaceholderSheet.h"

#include "ui/mainwindow/PlaceholderView.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

PlaceholderSheet::PlaceholderSheet(const QString& title, const QString& detail, QStringList arguments,
                                   QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setMinimumSize(520, 320);
    auto* column = new QVBoxLayout(this);
    m_view = new PlaceholderView(title, detail, std::move(arguments), this);
    column->addWidget(m_view, 1);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("placeholderCloseButton"));
    // The button ends the dialog with the rejected result, the same as pressing Escape.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(close, 0, Qt::AlignRight);
}

const QStringList& PlaceholderSheet::arguments() const
{
    return m_view->arguments();
}

} // namespace velmora
