#pragma once

#include <QWidget>

namespace velmora {

class VelmoraSecondaryButton;

/** Where the list stands while items exist but the scope and the search leave none. */
class JobListNoMatchState : public QWidget
{
    Q_OBJECT

public:
    explicit JobListNoMatchState(QWidget* parent = nullptr);

    /** The clear button shows for any search text, blanks included. */
    void setSearchText(const QString& text);
    VelmoraSecondaryButton* clearButton() const { return m_clear; }

signals:
    void clearSearchRequested();

private:
    VelmoraSecondaryButton* m_clear = nullptr;
};

} // namespace velmora
