#include "core/present/mainwindow/JobListItem.h"

namespace velmora {

bool JobListItem::Routine::isActive() const
{
    return enabled && (!suspensionReason || suspensionReason->isEmpty());
}

JobListItem::JobListItem(CronJob job)
    : m_payload(std::move(job))
{
}

JobListItem::JobListItem(CodexAutomation automation)
    : m_payload(std::move(automation))
{
}

JobListItem::JobListItem(Routine routine)
    : m_payload(std::move(routine))
{
}

QString JobListItem::id() const
{
    if (const CronJob* j = job()) {
        return jobRowID(j->id);
    }
    if (const CodexAutomation* a = automation()) {
        return automationRowID(a->id);
    }
    return routineRowID(routine()->id);
}

QString JobListItem::name() const
{
    if (const CronJob* j = job()) {
        return j->name;
    }
    if (const CodexAutomation* a = automation()) {
        return a->name;
    }
    return routine()->name;
}

bool JobListItem::isActive() const
{
    if (const CronJob* j = job()) {
        return j->isActive;
    }
    if (const CodexAutomation* a = automation()) {
        return a->isActive();
    }
    return routine()->isActive();
}

} // namespace velmora
