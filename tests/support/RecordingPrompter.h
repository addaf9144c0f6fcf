#pragma once

#include "ui/prompt/Prompter.h"

#include <QPointer>
#include <QWidget>

namespace velmora::test {

/** Keeps every prompt until the test answers it, as a user would, by the button's title. */
class RecordingPrompter final : public Prompter
{
public:
    struct ShownAlert
    {
        QPointer<QWidget> parent;
        Alert alert;
        std::function<void(int)> answered;
        bool open = true;
        bool hadParent = false;
    };

    struct FolderRequest
    {
        QPointer<QWidget> parent;
        QString title;
        QString startFolder;
        std::function<void(std::optional<QString>)> chosen;
        bool open = true;
    };

    QList<ShownAlert> alerts;
    QList<FolderRequest> folderRequests;

    void alert(QWidget* parent, const Alert& alert, std::function<void(int)> answered) override
    {
        alerts.append({parent, alert, std::move(answered), true, parent != nullptr});
    }

    void chooseFolder(QWidget* parent, const QString& title, const QString& startFolder,
                      std::function<void(std::optional<QString>)> chosen) override
    {
        folderRequests.append({parent, title, startFolder, std::move(chosen)});
    }

    /** The newest alert still open, or nullptr. */
    ShownAlert* openAlert()
    {
        for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
            if (it->open) {
                return &*it;
            }
        }
        return nullptr;
    }

    /** Clicks `buttonTitle` on the newest open alert; false when there is none or no such button. */
    bool answer(const QString& buttonTitle)
    {
        ShownAlert* shown = openAlert();
        if (!shown) {
            return false;
        }
        for (int i = 0; i < shown->alert.buttons.size(); ++i) {
            if (shown->alert.buttons.at(i).title == buttonTitle) {
                return deliver(*shown, i);
            }
        }
        return false;
    }

    /** Closes the newest open alert with Escape: the cancel button's answer, or -1. */
    bool dismiss()
    {
        ShownAlert* shown = openAlert();
        return shown && deliver(*shown, indexOf(shown->alert, ButtonRole::Cancel));
    }

    /** Answers the newest open folder request; nothing means the user cancelled. */
    bool chooseFolderAnswer(std::optional<QString> folder)
    {
        for (auto it = folderRequests.rbegin(); it != folderRequests.rend(); ++it) {
            if (it->open) {
                it->open = false;
                if (it->parent && it->chosen) {
                    it->chosen(std::move(folder));
                }
                return true;
            }
        }
        return false;
    }

private:
    static bool deliver(ShownAlert& shown, int index)
    {
        shown.open = false;
        // As with a real box, nothing answers once the window it belonged to is gone.
        if ((shown.parent || !shown.hadParent) && shown.answered) {
            shown.answered(index);
        }
        return true;
    }
};

} // namespace velmora::test
