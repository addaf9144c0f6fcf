/*
 * Builds items from their three record types and answers questions by asking whichever record the
 * variant holds.
 */
#include "core/present/mainwindow/JobListItem.h"

namespace velmora {

bool JobListItem::Routine::isActive() const
{
    return enabled && (!suspensionReason || suspensionReason->isEmpty());
}

// The id is read from m_payload because the parameter is already moved from; this works only while
// m_payload is declared before m_id.
JobListItem::JobListItem(CronJob job)
    : m_payload(std::move(job))
    , m_id(jobRowID(std::get<CronJob>(m_payload).id))
{
}

JobListItem::JobListItem(CodexAutomation automation)
    : m_payload(std::move(automation))
    , m_id(automationRowID(std::get<CodexAutomation>(m_payload).id))
{
}

JobListItem::JobListItem(Routine routine)
    : m_payload(std::move(routine))
    , m_id(routineRowID(std::get<Routine>(m_payload).id))
{
}

QString JobListItem::name() const
{
    if (const CronJob* j = job()) {
        return j->name;
    }
    if (const CodexAutomation* a = automation()) {
        return a->name;
    }
    // The variant has three alternatives, so what is neither job nor automation is a routine.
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
