#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velmora {

/**
 * Questions the views put to the user: alerts with buttons and the folder chooser. Every prompt is
 * window-modal over `parent` and never blocks the caller; the answer arrives later, and only while
 * `parent` still exists. Views take a `Prompter&` so tests answer in their place.
 */
class Prompter
{
public:
    enum class ButtonRole { Default, Cancel, Destructive };

    struct Button
    {
        QString title;
        ButtonRole role = ButtonRole::Default;
    };

    struct Alert
    {
        QString title;
        QString message;
        /** In display order. An alert without buttons gets one "OK". */
        QList<Button> buttons;
    };

    virtual ~Prompter() = default;

    /**
     * Shows `alert`; `answered` gets the index of the chosen button. Escape and closing the box count as
     * the button with the cancel role, or as -1 when there is none. Return chooses the first button with the
     * default role, else the one with the cancel role; a destructive button acts only when chosen.
     */
    virtual void alert(QWidget* parent, const Alert& alert, std::function<void(int)> answered) = 0;

    /** Asks for an existing folder, starting in `startFolder`; nothing when the user cancels. */
    virtual void chooseFolder(QWidget* parent, const QString& title, const QString& startFolder,
                              std::function<void(std::optional<QString>)> chosen) = 0;

    /** The index of the first button with `role` in `alert`, or -1. */
    static int indexOf(const Alert& alert, ButtonRole role);
};

} // namespace velmora
