#pragma once

#include "ui/prompt/Prompter.h"

namespace velmora {

/** The prompter of the running application: window-modal `QMessageBox`es and `QFileDialog`s, opened with `open()`. */
class DialogPrompter final : public Prompter
{
public:
    void alert(QWidget* parent, const Alert& alert, std::function<void(int)> answered) override;
    void chooseFolder(QWidget* parent, const QString& title, const QString& startFolder,
                      std::function<void(std::optional<QString>)> chosen) override;
};

} // namespace velmora
