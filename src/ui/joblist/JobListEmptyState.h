#pragma once

#include <QWidget>

namespace velmora {

class VelmoraPrimaryButton;

/** Where the list stands while there is no job and no automation at all: an invitation to the first job. */
class JobListEmptyState : public QWidget
{
    Q_OBJECT

public:
    explicit JobListEmptyState(QWidget* parent = nullptr);

    VelmoraPrimaryButton* addButton() const { return m_add; }

signals:
    void addRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_iconSlot = nullptr;
    VelmoraPrimaryButton* m_add = nullptr;
};

} // namespace velmora
