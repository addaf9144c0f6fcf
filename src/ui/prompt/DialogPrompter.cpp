#include "ui/prompt/DialogPrompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace velmora {

namespace {

QMessageBox::ButtonRole boxRole(Prompter::ButtonRole role)
{
    switch (role) {
    case Prompter::ButtonRole::Cancel:
        return QMessageBox::RejectRole;
    case Prompter::ButtonRole::Destructive:
        return QMessageBox::DestructiveRole;
    case Prompter::ButtonRole::Default:
        break;
    }
    return QMessageBox::AcceptRole;
}

} // namespace

void DialogPrompter::alert(QWidget* parent, const Alert& alert, std::function<void(int)> answered)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    box->setTextFormat(Qt::PlainText);

    QList<QAbstractButton*> buttons;
    Alert shown = alert;
    if (shown.buttons.isEmpty()) {
        shown.buttons.append({QStringLiteral("OK"), ButtonRole::Default});
    }
    for (const Button& button : std::as_const(shown.buttons)) {
        buttons.append(box->addButton(button.title, boxRole(button.role)));
    }
    const int cancelIndex = indexOf(shown, ButtonRole::Cancel);
    if (cancelIndex >= 0) {
        box->setEscapeButton(buttons.at(cancelIndex));
    }
    const int defaultIndex = indexOf(shown, ButtonRole::Default);
    if (defaultIndex >= 0) {
        if (auto* push = qobject_cast<QPushButton*>(buttons.at(defaultIndex))) {
            box->setDefaultButton(push);
        }
    }

    // A closed box without a clicked button is a dismissal: it answers as the cancel button.
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, cancelIndex, answered = std::move(answered)] {
        const int index = static_cast<int>(buttons.indexOf(box->clickedButton()));
        if (answered) {
            answered(index >= 0 ? index : cancelIndex);
        }
    });
    box->open();
}

void DialogPrompter::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder,
                                  std::function<void(std::optional<QString>)> chosen)
{
    auto* dialog = new QFileDialog(parent, title, startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    auto callback = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(chosen));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, callback](int result) {
        if (!*callback) {
            return;
        }
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty()) {
            (*callback)(files.constFirst());
        } else {
            (*callback)(std::nullopt);
        }
    });
    dialog->open();
}

} // namespace velmora
