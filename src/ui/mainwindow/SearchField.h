#pragma once

#include <QWidget>

class QLineEdit;

namespace velmora {

class SearchClearButton;
class SearchKeyHint;

/**
 * The top bar's search field: a magnifying glass, a frameless line edit and, at the trailing end, a clear
 * button while there is any text (blanks too) or the key hint for focusing the field while there is none.
 * It is drawn on glass whose border strengthens while the field has the keyboard focus. The owner binds
 * the line edit's text; the field only reports a click on its clear button.
 */
class SearchField : public QWidget
{
    Q_OBJECT

public:
    /** The field's width, unless its placeholders and key hint need more (see the constructor). */
    static constexpr int fieldWidth = 312;

    explicit SearchField(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QWidget* clearButton() const;
    QWidget* keyHint() const;

    /** The services destination searches services; every other one jobs and automations. */
    void setSearchesServices(bool services);
    /** Whether the border shows the focused look. */
    void setFocusedLook(bool focused);
    bool focusedLook() const { return m_focusedLook; }

signals:
    void clearClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateTrailing();

    QLineEdit* m_edit = nullptr;
    SearchClearButton* m_clear = nullptr;
    SearchKeyHint* m_hint = nullptr;
    bool m_focusedLook = false;
};

} // namespace velmora
