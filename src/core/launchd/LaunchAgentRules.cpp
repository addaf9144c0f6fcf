/*
 * Decides whether a parsed property list is an agent a user may take over, and reads or checks
 * single keys of it. The functions keep no state and look their keys up with Plist::find.
 * importedLabel and importedArguments refuse what they cannot use, the small getters fall back to
 * a default on a missing or wrongly typed key, and the check functions simply return when the
 * input passes.
 */
#include "core/launchd/LaunchAgentRules.h"

#include "core/launchd/ManagedService.h"
#include "core/launchd/ServiceError.h"
#include "core/model/CronJob.h"

#include <cmath>

namespace velmora::LaunchAgentRules {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

/** A number (not a boolean) whose real value is integral; its integer value. */
std::optional<double> integralNumber(const Plist& value)
{
    // Booleans fail here because Plist keeps them apart from numbers. A real is taken when it has
    // no fraction: 5.0 passes, 5.5 and infinity do not. The result stays a double, so a huge value
    // reaches the caller's range check without a narrowing conversion.
    if (!value.isNumber()) {
        return std::nullopt;
    }
    const double n = value.number();
    if (!std::isfinite(n) || n != std::floor(n)) {
        return std::nullopt;
    }
    return n;
}

// A key outside the table, such as "Second", is refused, as are a fraction and a value past its
// bounds: "Hour" 23 passes, 24 does not. Weekday runs from 0 to 7 because launchd counts both ends
// as Sunday. A dictionary without entries passes.
void checkCalendarEntry(const Plist& entry)
{
    const QString message = QStringLiteral("StartCalendarIntervalの日時指定が正しくありません。");
    static const struct
    {
        const char* key;
        int low;
        int high;
    } fields[] = {{"Minute", 0, 59}, {"Hour", 0, 23}, {"Day", 1, 31}, {"Weekday", 0, 7}, {"Month", 1, 12}};
    for (const auto& [key, value] : entry.entries) {
        const auto* field = std::find_if(std::begin(fields), std::end(fields),
                                         [&name = key](const auto& f) { return name == f.key; });
        if (field == std::end(fields)) {
            throw ServiceError(message);
        }
        const std::optional<double> n = integralNumber(value);
        if (!n || *n < field->low || *n > field->high) {
            throw ServiceError(message);
        }
    }
}

} // namespace

QString importedLabel(const Plist& dictionary)
{
    const ServiceError refused(
        QStringLiteral("ユーザーの常駐または定期実行LaunchAgentを選んでください。システムエージェントには対応していません。"));
    const Plist* label = dictionary.find("Label");
    if (label == nullptr || !label->isString()) {
        throw refused;
    }
    const QString value = text(label->text);
    if (!ManagedService::isValidLabel(value) || value.startsWith(QStringLiteral("com.apple."))
        || value.startsWith(QStringLiteral("com.velmora."))) {
        throw refused;
    }
    const Plist* runAtLoad = dictionary.find("RunAtLoad");
    const Plist* keepAlive = dictionary.find("KeepAlive");
    // A schedule key counts by its presence alone; its value is checkSchedule's concern. RunAtLoad
    // and KeepAlive count when they are the boolean true, and a KeepAlive dictionary, even an
    // empty one, also makes the agent resident.
    const bool resident = dictionary.find("StartInterval") != nullptr
                          || dictionary.find("StartCalendarInterval") != nullptr
                          || (runAtLoad != nullptr && runAtLoad->isBoolean() && runAtLoad->boolean)
                          || (keepAlive != nullptr && keepAlive->isBoolean() && keepAlive->boolean)
                          || (keepAlive != nullptr && keepAlive->isDictionary());
    if (!resident) {
        throw refused;
    }
    return value;
}

QStringList importedArguments(const Plist& dictionary)
{
    // An array that is empty or holds anything but strings is passed over, not refused, so a
    // usable "Program" can still supply the command.
    if (const Plist* arguments = dictionary.find("ProgramArguments");
        arguments != nullptr && arguments->isArray() && !arguments->items.empty()
        && std::all_of(arguments->items.begin(), arguments->items.end(), [](const Plist& p) { return p.isString(); })) {
        QStringList result;
        for (const Plist& item : arguments->items) {
            result.append(text(item.text));
        }
        return result;
    }
    if (const Plist* program = dictionary.find("Program"); program != nullptr && program->isString()
                                                           && !program->text.empty()) {
        return {text(program->text)};
    }
    throw ServiceError(QStringLiteral("LaunchAgentに実行プログラムがありません。"));
}

QString commandText(const QStringList& arguments)
{
    QStringList quoted;
    // Quoting each argument before the join keeps its own blanks apart from the separators.
    for (const QString& argument : arguments) {
        quoted.append(CronJob::shellQuote(argument));
    }
    return quoted.join(u' ');
}

bool disabledKey(const Plist& dictionary)
{
    const Plist* disabled = dictionary.find("Disabled");
    return disabled != nullptr && disabled->isBoolean() && disabled->boolean;
}

bool keepAliveFlag(const Plist& dictionary)
{
    const Plist* keepAlive = dictionary.find("KeepAlive");
    if (keepAlive == nullptr) {
        return false;
    }
    // Of the kinds other than boolean only a dictionary, which holds conditions for keeping the
    // job alive, counts as on. An integer 1 is therefore false.
    return keepAlive->isBoolean() ? keepAlive->boolean : keepAlive->isDictionary();
}

std::optional<QString> workingDirectory(const Plist& dictionary)
{
    const Plist* folder = dictionary.find("WorkingDirectory");
    if (folder == nullptr || !folder->isString()) {
        return std::nullopt;
    }
    return text(folder->text);
}

void checkSchedule(const Plist& dictionary)
{
    if (const Plist* interval = dictionary.find("StartInterval")) {
        const std::optional<double> n = integralNumber(*interval);
        if (!n || *n <= 0) {
            throw ServiceError(QStringLiteral("StartIntervalには正の整数秒を指定してください。"));
        }
    }
    if (const Plist* calendar = dictionary.find("StartCalendarInterval")) {
        const ServiceError shape(QStringLiteral("StartCalendarIntervalには日時の辞書または配列を指定してください。"));
        if (calendar->isDictionary()) {
            checkCalendarEntry(*calendar);
        } else if (calendar->isArray()) {
            if (calendar->items.empty()) {
                throw shape;
            }
            // The shape of the whole array is settled before any entry is checked, so [{"Hour":
            // 24}, "x"] is refused for its second item and not for the hour.
            for (const Plist& item : calendar->items) {
                if (!item.isDictionary()) {
                    throw shape;
                }
            }
            for (const Plist& item : calendar->items) {
                checkCalendarEntry(item);
            }
        } else {
            throw shape;
        }
    }
}

void checkArguments(const QStringList& arguments)
{
    const bool nul = std::any_of(arguments.cbegin(), arguments.cend(),
                                 [](const QString& a) { return a.contains(QChar(u'\0')); });
    // isEmpty() has to come before first(), which needs an element. Only the program's own place
    // must be filled; later arguments may be empty. A NUL would end an argument early once it
    // becomes a C string.
    if (nul || arguments.isEmpty() || arguments.first().isEmpty()) {
        throw ServiceError(QStringLiteral("実行引数が正しくありません。"));
    }
}

} // namespace velmora::LaunchAgentRules
