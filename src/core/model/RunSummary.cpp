/*
 * Packs a run's fields into small byte-aligned or eight-byte forms and turns them back into Qt
 * types on demand. A run id is tagged with a kind that says how its bytes are to be read: nothing,
 * a UUID's 16 bytes, or a pointer to a heap string the id owns. Constructors, moves and `release`
 * must keep that tag and the bytes in step, because the destructor deletes by the tag alone. Times
 * use reserved numbers for invalid and absent, while an exit code keeps a separate flag.
 */
#include "core/model/RunSummary.h"

#include <QUuid>

#include <cstring>
#include <utility>

namespace velmora {

namespace {

static_assert(sizeof(QUuid) == 16);
static_assert(sizeof(RunId) == 17 && alignof(RunId) == 1);
static_assert(sizeof(RunExitCode) == 9 && alignof(RunExitCode) == 1);
static_assert(sizeof(RunJobId) == sizeof(void*));
// Three eight-byte fields, then 17 and 9 bytes, come to 50, so the trigger and padding share the
// last six. A field with stricter alignment in between would break this.
static_assert(sizeof(RunSummary) == 56);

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
    // A lower-case or braced UUID has to stay text, since `toString` gives back only the
    // upper-case form. The null UUID also takes the text branch.
    const QUuid uuid = isUpperCaseUuid(text) ? QUuid::fromString(text) : QUuid();
    if (!uuid.isNull()) {
        std::memcpy(m_bytes, &uuid, sizeof uuid);
        m_kind = Kind::Uuid;
    } else if (!text.isEmpty()) {
        const QString* held = new QString(text);
        std::memcpy(m_bytes, &held, sizeof held);
        m_kind = Kind::Text;
    }
}

// Text is cloned, not its pointer copied, as each id deletes its own string.
RunId::RunId(const RunId& other)
    : m_kind(other.m_kind)
{
    if (m_kind == Kind::Text) {
        const QString* held = new QString(*other.text());
        std::memcpy(m_bytes, &held, sizeof held);
    } else {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    }
}

// Marking the source Empty hands over the string: its destructor then leaves the pointer alone.
RunId::RunId(RunId&& other) noexcept
    : m_kind(std::exchange(other.m_kind, Kind::Empty))
{
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
}

RunId& RunId::operator=(const RunId& other)
{
    if (this != &other) {
        *this = RunId(other);
    }
    return *this;
}

RunId& RunId::operator=(RunId&& other) noexcept
{
    if (this != &other) {
        // Must run before the kind and bytes are overwritten, or the old string would leak.
        release();
        m_kind = std::exchange(other.m_kind, Kind::Empty);
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    }
    return *this;
}

RunId::~RunId()
{
    release();
}

void RunId::release()
{
    if (m_kind == Kind::Text) {
        delete text();
    }
    m_kind = Kind::Empty;
}

// Valid only for Kind::Text. The bytes have no pointer alignment, hence the memcpy instead of a
// cast.
const QString* RunId::text() const
{
    const QString* held = nullptr;
    std::memcpy(&held, m_bytes, sizeof held);
    return held;
}

QString RunId::toString() const
{
    switch (m_kind) {
    case Kind::Empty:
        break;
    case Kind::Uuid: {
        QUuid uuid;
        std::memcpy(&uuid, m_bytes, sizeof uuid);
        return uuid.toString(QUuid::WithoutBraces).toUpper();
    }
    case Kind::Text:
        return *text();
    }
    return {};
}

bool operator==(const RunId& a, const RunId& b)
{
    // One text always yields one kind, so different kinds mean different texts.
    if (a.m_kind != b.m_kind) {
        return false;
    }
    switch (a.m_kind) {
    case RunId::Kind::Empty:
        return true;
    case RunId::Kind::Uuid:
        return std::memcmp(a.m_bytes, b.m_bytes, sizeof a.m_bytes) == 0;
    case RunId::Kind::Text:
        return *a.text() == *b.text();
    }
    return false;
}

// Each call allocates its own text, even for an equal one; sharing comes only from copying an
// existing RunJobId.
RunJobId::RunJobId(const QString& text)
    : m_text(new Text)
{
    m_text->text = text;
}

const QString& RunJobId::toString() const
{
    // Static, so the returned reference outlives the call when no text is held.
    static const QString none;
    return m_text ? m_text->text : none;
}

QDateTime RunTime::toDateTime() const
{
    return isValid() ? QDateTime::fromMSecsSinceEpoch(m_ms, Qt::UTC) : QDateTime();
}

RunTime OptionalRunTime::value() const
{
    RunTime at;
    if (has_value()) {
        // Copied raw, so a present but invalid moment stays invalid and distinct from an absent
        // one.
        at.m_ms = m_ms;
    }
    return at;
}

qint64 RunExitCode::value() const
{
    qint64 code = 0;
    std::memcpy(&code, m_bytes, sizeof code);
    return code;
}

void RunExitCode::set(qint64 code)
{
    std::memcpy(m_bytes, &code, sizeof code);
    m_present = true;
}

RunSummary::RunSummary(const ExecutionLog& log)
    : jobId(log.jobId)
    , startedAt(log.startedAt)
    , finishedAt(log.finishedAt)
    , id(log.id)
    , exitCode(log.exitCode)
    , trigger(log.trigger)
{
}

} // namespace velmora
