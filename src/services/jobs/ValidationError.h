#pragma once

#include <QString>

namespace velmora {

/** The first rule a job failed when it was checked before saving; `message()` is what the user sees. */
class ValidationError
{
public:
    enum class Kind {
        NameTooLong,
        ScheduleInvalid,
        CommandTooLong,
        PromptTooLong,
        NameEmpty,
        CommandEmpty,
        PromptEmpty,
        WorkingDirectoryInvalid,
        CommandPermissionRequired,
    };

    static constexpr int maxNameLength = 100;
    static constexpr int maxCommandLength = 8192;
    static constexpr int maxPromptLength = 32768;

    explicit ValidationError(Kind kind, QString parserMessage = {})
        : m_kind(kind)
        , m_parserMessage(std::move(parserMessage))
    {
    }

    Kind kind() const { return m_kind; }
    /** The cron parser's own message, for ScheduleInvalid. */
    const QString& parserMessage() const { return m_parserMessage; }
    QString message() const;

    bool operator==(const ValidationError&) const = default;

private:
    Kind m_kind;
    QString m_parserMessage;
};

} // namespace velmora
