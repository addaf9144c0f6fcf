#pragma once

#include <QDialog>
#include <QStringList>

namespace velmora {

class PlaceholderView;

/** A stand-in sheet for a view that is not built yet: the placeholder view with a close button. */
class PlaceholderSheet : public QDialog
{
    Q_OBJECT

public:
    PlaceholderSheet(const QString& title, const QString& detail, QStringList arguments, QWidget* parent = nullptr);

    /** What it was built with. */
    const QStringList& arguments() const;

private:
    PlaceholderView* m_view = nullptr;
};

} // namespace velmora
