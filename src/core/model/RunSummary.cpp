#include "core/model/RunSummary.h"

namespace velmora {

namespace {

// Exactly the text QUuid gives back upper-cased: 8-4-4-4-12 upper-case hex digits.
bool isUpperCaseUuid(const QString& text)
{
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace

RunId::RunId(const QString& text)
{
    const QUuid uuid = isUpperCaseUuid(text) ? QUuid::fromString(text) : QUuid();
    if (uuid.isNull()) {
        m_text = text;
    } else {
        m_uuid = uuid;
    }
}

QString RunId::toString() const
{
    return m_uuid.isNull() ? m_text : m_uuid.toString(QUuid::WithoutBraces).toUpper();
}

RunSummary::RunSummary(const ExecutionLog& log)
    : id(log.id)
    , jobId(log.jobId)
    , startedAt(log.startedAt)
    , finishedAt(log.finishedAt)
    , exitCode(log.exitCode)
    , trigger(log.trigger)
{
}

} // namespace velmora
