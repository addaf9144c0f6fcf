/*
 * Fixes a dialog's modality and size limits, then opens it without blocking and reports its end
 * through a callback.
 */
#include "ui/servicesview/ServiceSheet.h"

#include "ui/kit/SheetFocus.h"
#include "ui/kit/SheetScreenFit.h"

#include <QDialog>

namespace velmora {

void ServiceSheet::shape(QDialog& sheet, int width, int height, int minimumHeight, int maximumHeight)
{
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setFixedWidth(width);
    sheet.setMinimumHeight(minimumHeight);
    sheet.setMaximumHeight(maximumHeight);
    sheet.resize(width, height);
    SheetScreenFit::apply(sheet);
}

void ServiceSheet::open(QDialog* sheet, QObject* context, std::function<void()> finished)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    SheetFocus::returnOnClose(*sheet);
    // Connected before open() so that no result can be missed; if `context` is destroyed first,
    // the callback is dropped.
    QObject::connect(sheet, &QDialog::finished, context, std::move(finished));
    sheet->open();
}

} // namespace velmora
