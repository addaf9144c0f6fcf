#include "ui/prompt/DialogPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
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
    // Return answers the default button; without one it answers the cancel button, so a reflex keystroke never
    // takes a destructive choice (left alone, the box would make the first button in its focus chain the default).
    const int defaultIndex = indexOf(shown, ButtonRole::Default);
    const int returnIndex = defaultIndex >= 0 ? defaultIndex : cancelIndex;
    if (returnIndex >= 0) {
        if (auto* push = qobject_cast<QPushButton*>(buttons.at(returnIndex))) {
            box->setDefaultButton(push);
        }
    }

    // A closed box without a clicked button is a dismissal: it answers as the cancel button.
    const QPointer<QWidget> owner = parent ? parent->window() : nullptr;
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, cancelIndex, owner, answered = std::move(answered)] {
        const int index = static_cast<int>(buttons.indexOf(box->clickedButton()));
        if (answered) {
            answered(index >= 0 ? index : cancelIndex);
        }
        // The keys go back to the window the box stood over, unless the answer closed it or put up another.
        const QWidget* modal = QApplication::activeModalWidget();
        if (owner && owner->isVisible() && !owner->isActiveWindow() && (!modal || modal == owner)) {
            owner->activateWindow();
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
