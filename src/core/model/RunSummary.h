#pragma once

#include "core/model/ExecutionLog.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSharedData>
#include <QString>

#include <compare>
#include <limits>
#include <optional>

namespace velmora {

/**
 * A run's id as a history holds it: 16 bytes when it is an upper-case UUID without braces, the form this
 * application gives every run, and the text itself otherwise. Either way it gives back the same text. Byte
 * aligned, so a summary packs it beside its other small fields.
 */
class RunId
{
public:
    RunId() = default;
    // Implicit: an id is assigned and compared as the text it stands for.
    RunId(const QString& text); // NOLINT(google-explicit-constructor)
    RunId(const RunId& other);
    RunId(RunId&& other) noexcept;
    RunId& operator=(const RunId& other);
    RunId& operator=(RunId&& other) noexcept;
    ~RunId();

    QString toString() const;
    bool isEmpty() const { return m_kind == Kind::Empty; }

    friend bool operator==(const RunId& a, const RunId& b);
    friend bool operator==(const RunId& id, const QString& text) { return id.toString() == text; }

private:
    enum class Kind : unsigned char { Empty, Uuid, Text };

    // Another form's text lives on the heap, its pointer in the first bytes: such ids are rare.
    const QString* text() const;
    void release();

    unsigned char m_bytes[16] = {};
    Kind m_kind = Kind::Empty;
};

/**
 * A run's job id as a history holds it: one text shared by every run of the job it is copied to, in the eight
 * bytes of a pointer. It reads as the text.
 */
class RunJobId
{
public:
    RunJobId() = default;
    // Implicit: a job id is assigned and read as the text it stands for.
    RunJobId(const QString& text);                         // NOLINT(google-explicit-constructor)
    operator const QString&() const { return toString(); } // NOLINT(google-explicit-constructor)

    const QString& toString() const;
    bool isEmpty() const { return toString().isEmpty(); }
    /** Whether both hold the one shared text, not two equal ones. */
    bool isSharedWith(const RunJobId& other) const { return m_text == other.m_text; }

    friend bool operator==(const RunJobId& a, const RunJobId& b) { return a.toString() == b.toString(); }
    friend bool operator==(const RunJobId& a, const QString& b) { return a.toString() == b; }

private:
    struct Text : QSharedData
    {
        QString text;
    };
    QExplicitlySharedDataPointer<Text> m_text;
};

/**
 * A moment as a history holds it: milliseconds since the epoch, or no valid moment. It reads as the
 * QDateTime it was made from, in UTC, and compares by the instant, as QDateTime does.
 */
class RunTime
{
public:
    RunTime() = default;
    // Implicit: a time is assigned and read as the QDateTime it stands for.
    RunTime(const QDateTime& at) // NOLINT(google-explicit-constructor)
        : m_ms(at.isValid() ? at.toMSecsSinceEpoch() : kInvalid)
    {
    }
    operator QDateTime() const { return toDateTime(); } // NOLINT(google-explicit-constructor)

    QDateTime toDateTime() const;
    bool isValid() const { return m_ms != kInvalid; }
    qint64 toMSecsSinceEpoch() const { return isValid() ? m_ms : QDateTime().toMSecsSinceEpoch(); }
    qint64 msecsTo(const QDateTime& other) const { return toDateTime().msecsTo(other); }
    QDateTime addSecs(qint64 seconds) const { return toDateTime().addSecs(seconds); }
    QDateTime addMSecs(qint64 msecs) const { return toDateTime().addMSecs(msecs); }

    friend bool operator==(RunTime a, RunTime b) { return a.m_ms == b.m_ms; }
    friend std::strong_ordering operator<=>(RunTime a, RunTime b) { return a.m_ms <=> b.m_ms; }
    friend bool operator==(RunTime a, const QDateTime& b) { return a == RunTime(b); }
    friend std::strong_ordering operator<=>(RunTime a, const QDateTime& b) { return a <=> RunTime(b); }

private:
    friend class OptionalRunTime;
    // Below every valid moment, so an invalid time sorts first, as an invalid QDateTime does.
    static constexpr qint64 kInvalid = std::numeric_limits<qint64>::min() + 1;

    qint64 m_ms = kInvalid;
};

/** A moment that may be absent, in the eight bytes of a `RunTime`; reads as a `std::optional<QDateTime>`. */
class OptionalRunTime
{
public:
    OptionalRunTime() = default;
    OptionalRunTime(std::nullopt_t) {}   // NOLINT(google-explicit-constructor)
    OptionalRunTime(const QDateTime& at) // NOLINT(google-explicit-constructor)
        : m_ms(RunTime(at).m_ms)
    {
    }
    OptionalRunTime(const std::optional<QDateTime>& at) // NOLINT(google-explicit-constructor)
        : m_ms(at ? RunTime(*at).m_ms : kAbsent)
    {
    }
    operator std::optional<QDateTime>() const // NOLINT(google-explicit-constructor)
    {
        return has_value() ? std::optional<QDateTime>(**this) : std::nullopt;
    }

    bool has_value() const { return m_ms != kAbsent; }
    explicit operator bool() const { return has_value(); }
    void reset() { m_ms = kAbsent; }
    /** The moment; an invalid one when there is none. */
    RunTime value() const;
    QDateTime operator*() const { return value(); }
    QDateTime value_or(const QDateTime& otherwise) const { return has_value() ? value().toDateTime() : otherwise; }

    /** What `->` reaches: the moment as a QDateTime, held for the length of the expression. */
    class Arrow
    {
    public:
        explicit Arrow(QDateTime at)
            : m_at(std::move(at))
        {
        }
        const QDateTime* operator->() const { return &m_at; }

    private:
        QDateTime m_at;
    };
    Arrow operator->() const { return Arrow(**this); }

    friend bool operator==(OptionalRunTime a, OptionalRunTime b) { return a.m_ms == b.m_ms; }
    friend bool operator==(OptionalRunTime a, const std::optional<QDateTime>& b) { return a == OptionalRunTime(b); }

private:
    static constexpr qint64 kAbsent = std::numeric_limits<qint64>::min();

    qint64 m_ms = kAbsent;
};

/**
 * An exit code that may be absent, byte aligned in nine bytes, where a `std::optional<qint64>` takes sixteen;
 * reads as one.
 */
class RunExitCode
{
public:
    RunExitCode() = default;
    RunExitCode(std::nullopt_t) {}                 // NOLINT(google-explicit-constructor)
    RunExitCode(qint64 code) { set(code); }        // NOLINT(google-explicit-constructor)
    RunExitCode(const std::optional<qint64>& code) // NOLINT(google-explicit-constructor)
    {
        if (code) {
            set(*code);
        }
    }
    operator std::optional<qint64>() const // NOLINT(google-explicit-constructor)
    {
        return m_present ? std::optional<qint64>(value()) : std::nullopt;
    }

    bool has_value() const { return m_present; }
    explicit operator bool() const { return m_present; }
    void reset() { *this = RunExitCode(); }
    /** The code; 0 when there is none. */
    qint64 value() const;
    qint64 operator*() const { return value(); }
    qint64 value_or(qint64 otherwise) const { return m_present ? value() : otherwise; }

    friend bool operator==(const RunExitCode& a, const RunExitCode& b)
    {
        return a.m_present == b.m_present && (!a.m_present || a.value() == b.value());
    }
    friend bool operator==(const RunExitCode& a, const std::optional<qint64>& b) { return a == RunExitCode(b); }

private:
    void set(qint64 code);

    unsigned char m_bytes[sizeof(qint64)] = {};
    bool m_present = false;
};

/**
 * What views of many runs read of a run: its identity, times, exit code and trigger, in 56 bytes. A window
 * holds a million of them at a time, so the fields are compact forms that read as the record's types.
 */
struct RunSummary
{
    /** In a history, one text shared by all of the job's runs. */
    RunJobId jobId;
    RunTime startedAt;
    OptionalRunTime finishedAt;
    RunId id;
    RunExitCode exitCode;
    ExecutionLog::ExecutionTrigger trigger = ExecutionLog::ExecutionTrigger::Manual;

    RunSummary() = default;
    // Implicit: wherever a record is at hand, its summary is what a history view takes.
    RunSummary(const ExecutionLog& log); // NOLINT(google-explicit-constructor)

    bool operator==(const RunSummary&) const = default;
};

/** Runs grouped by job id, each list oldest first. */
using RunHistory = QHash<QString, QList<RunSummary>>;

/**
 * A window's run history as read, with what the next read needs to read only what changed since: the start
 * it covers, the table's newest row and how many runs it holds.
 */
struct RunHistorySnapshot
{
    RunHistory runs;
    /** Runs started at or after this are held. */
    QDateTime since;
    /** The highest row of the table when read, and that row's run id: a row id handed out again shows. */
    qint64 lastRowId = 0;
    QString lastRowRunId;
    qint64 count = 0;
    /** False for a snapshot that was never read, which the next read reads whole. */
    bool read = false;
    /** Whether the read that made it found anything different from the snapshot it started from. */
    bool changed = true;
};

} // namespace velmora
