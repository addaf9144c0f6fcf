#pragma once

#include <QObject>

namespace velmora {

/**
 * Keeps one Velmora per user: two instances would run every job twice. The first launch becomes the
 * one instance; a later launch asks it to reopen its main window and stops.
 */
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        /** This process is the one instance and listens for later launches. */
        Primary,
        /** Another instance runs and was asked to reopen its window; this process should exit. */
        Secondary,
        /** Neither listening nor reaching another instance worked; this process runs unguarded. */
        Unguarded,
    };

    using QObject::QObject;

    /**
     * Decides this process's role. It may block for a few seconds: it runs at launch, before the event
     * loop and before anything that a second instance must not touch exists.
     */
    virtual Role claim() = 0;

signals:
    /** A later launch asked this instance to show itself. */
    void reopenRequested();
};

} // namespace velmora
