// Routine records, event pages, error envelopes, the login document and API dates from arbitrary bytes:
// every reader must end in a value or a typed error, never a crash or undefined behaviour.
#include "core/routines/ClaudeAPIDate.h"
#include "core/routines/ClaudeOAuthCredentials.h"
#include "core/routines/ClaudeRoutine.h"
#include "core/routines/ClaudeRoutineEventPage.h"
#include "core/routines/ClaudeRoutineRun.h"
#include "core/routines/ClaudeRoutineRunAssessment.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>

using namespace velmora;

// Every reader gets the same whole input, with no byte spent on choosing one. Results are dropped,
// so a failure shows only as a crash, a sanitizer report or an exception, which nothing here
// catches.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const auto page = ClaudeRoutineEventPage::decode(bytes);
    // get_if gives null when decoding ended in the error alternative, so only a decoded page is
    // assessed.
    if (const auto* decoded = std::get_if<ClaudeRoutineEventPage>(&page)) {
        const auto assessment = ClaudeRoutineRunAssessment::assess(decoded->nextCursor, decoded->data, std::nullopt);
        (void)assessment;
    }
    (void)ClaudeRoutineEventPage::httpError(500, bytes).description();

    // Bytes that are not a JSON object give an empty object here, so the routine and run readers
    // still run, with every field missing.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    const auto routine = ClaudeRoutine::fromJson(object);
    // The fixed locale and zone keep a replay independent of the machine's settings.
    if (const auto* r = std::get_if<ClaudeRoutine>(&routine)) {
        (void)r->prompt();
        (void)r->sourceRepositoryURL();
        (void)r->scheduleDescription(QLocale::c(), QTimeZone::utc());
        (void)r->nextRunDate();
        (void)r->isActive();
    }
    // Not an alternative to the routine: an object that both readers accept goes through both.
    const auto run = ClaudeRoutineRun::fromJson(object);
    if (const auto* r = std::get_if<ClaudeRoutineRun>(&run)) {
        (void)r->createdDate();
        (void)r->webURL();
    }

    (void)ClaudeOAuthCredentials::fromDocument(bytes, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    (void)ClaudeOAuthCredentials::organizationFromSettings(bytes);
    (void)ClaudeAPIDate::parse(QString::fromUtf8(bytes));
    (void)ClaudeRoutineRunAssessment::containsStrongFailureSignal(QString::fromUtf8(bytes));
    return 0;
}
