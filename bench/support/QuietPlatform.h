#pragma once

// Platform stand-ins for benchmarks that build the whole window: they answer at once and touch nothing
// outside the process, so only the application's own work is measured.

#include "platform/Clock.h"
#include "platform/LoginItem.h"
#include "platform/Notifier.h"
#include "services/launchd/ServiceProcessRunning.h"
#include "services/routines/ClaudeRoutineAPI.h"

#include <QDateTime>
#include <QTimeZone>

namespace velmora::bench {

class WallClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
};

class SilentNotifier final : public Notifier
{
public:
    AuthorizationStatus authorizationStatus() override { return AuthorizationStatus::Denied; }
    void requestAuthorization() override {}
    void post(const QString&, const QString&) override {}
};

class NoLoginItem final : public LoginItem
{
public:
    Status status() const override { return Status::NotRegistered; }
    QString registerItem() override { return {}; }
    QString unregisterItem() override { return {}; }
};

/** No service is registered, so a refresh never asks launchctl; a call would be a fault of the benchmark. */
class NoLaunchctl final : public ServiceProcessRunning
{
public:
    ServiceProcessResult run(const QString&, const QStringList&) const override { return {113, {}}; }
};

/** Nothing in the window asks for routine events. */
class NoRoutineAPI final : public ClaudeRoutineAPI
{
public:
    QFuture<ClaudeRoutineResult<QList<ClaudeRoutineEvent>>> getRunEvents(const ClaudeSessionID&) override { return {}; }
};

} // namespace velmora::bench
