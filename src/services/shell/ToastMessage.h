#pragma once

#include <QString>
#include <QUuid>

#include <functional>

namespace velmora {

/** One transient message of the main window, with an optional undo action. Equal by id only. */
struct ToastMessage
{
    enum class Kind { Info, Success, Danger };

    QUuid id;
    QString text;
    Kind kind = Kind::Info;
    std::function<void()> undo;
    QString undoTitle;

    bool operator==(const ToastMessage& other) const { return id == other.id; }

    static QString defaultUndoTitle() { return QStringLiteral("Undo"); }

    /** The posters' fixed texts, kept here so every poster words them alike. */
    static QString jobDeletedText(const QString& name);
    static QString restoreJobUndoTitle() { return QStringLiteral("設定を復元"); }
    static QString deleteFailedText(const QString& description);
    static QString jobCreatedText(const QString& name);
    static QString jobSavedText(const QString& name);
};

} // namespace velmora
