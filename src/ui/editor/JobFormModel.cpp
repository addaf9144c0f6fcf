/*
 * Holds the state and rules of a form that creates or edits a cron job, and supplies the texts and
 * colours its view draws. Schedule text flows one way: a phrase becomes a cron expression, the
 * expression is validated into the effective schedule, and the schedule yields the upcoming runs.
 * Setters emit changed() after that derived state has settled, so listeners read a consistent
 * form. A snapshot taken on opening decides whether leaving needs a question first. save() passes
 * the fields to the job store once validation finds no problem, and finished() reports how the
 * form ended.
 */
#include "ui/editor/JobFormModel.h"

#include "core/schedule/CronParser.h"
#include "core/text/BlankTrim.h"
#include "core/text/Graphemes.h"
#include "core/text/PlatformWording.h"
#include "core/text/VelmoraFormat.h"
#include "platform/Clock.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/ValidationError.h"
#include "services/shell/ToastCenter.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// These two must describe the same schedule, here 9:00 from Monday to Friday. The constructor
// copies both into the fields without translating one into the other, and hydrate() compares
// against both to decide which follow-ups to run.
const QString initialScheduleInput = u"平日 9:00"_s;
const QString initialCron = u"0 9 * * 1-5"_s;

using Permission = CronJob::ExecutionPermission;

/** "…が長すぎます（n/limit文字）" when the text is over its limit; graphemes are counted only then. */
std::optional<QString> tooLong(const QString& text, qsizetype limit, const QString& what)
{
    // With a limit of 5 and a name of 7 graphemes the result is "名前が長すぎます（7/5文字）"; at exactly 5
    // graphemes there is no message.
    if (!exceedsGraphemes(text, limit)) {
        return std::nullopt;
    }
    return what + u"が長すぎます（"_s + QString::number(countGraphemes(text)) + u'/' + QString::number(limit)
        + u"文字）"_s;
}

} // namespace

// Whether `job` holds a value decides for the form's whole life if save() updates or adds. The
// initial schedule fields are set in both cases, and hydrate() then overwrites them for an
// existing job.
JobFormModel::JobFormModel(JobStore& store, ToastCenter& toasts, const Clock& clock, std::optional<CronJob> job,
                           QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_toasts(toasts)
    , m_clock(clock)
    , m_job(std::move(job))
    , m_scheduleInput(initialScheduleInput)
    , m_cronInput(initialCron)
    , m_schedule(initialCron)
{
    if (m_job) {
        hydrate(*m_job);
    } else {
        // The initial schedule is assigned directly, so its run list has to be computed here. The
        // snapshot comes last, which leaves an untouched new form clean.
        refreshUpcomingRuns();
        m_pristine = currentSnapshot();
    }
}

void JobFormModel::hydrate(const CronJob& job)
{
    // The fields are written as they are stored, with no handler running; the snapshot is taken from them.
    m_name = job.name;
    m_schedule = job.schedule;
    m_cronInput = job.schedule;
    const std::optional<QString> phrase = NLSchedule::fromCron(job.schedule);
    m_scheduleInput = phrase.value_or(job.schedule);
    // An expression that has no phrase is shown raw in the phrase field, so the cron editor opens
    // along with it.
    m_showCronEditor = !phrase;
    m_command = job.command;
    m_jobType = job.jobType;
    m_prompt = job.prompt.value_or(QString());
    m_workingDirectory = job.workingDirectory.value_or(QString());
    m_executionPermission = job.executionPermission;
    m_showWorkingDir = !m_workingDirectory.isEmpty();
    refreshUpcomingRuns();
    m_pristine = currentSnapshot();

    // Then the schedule chain runs for what differs from a new form, exactly as if it had been typed. A
    // stored text the chain rewrites (outer blanks, "6,0", an invalid expression) thus makes the form dirty
    // from the start, so closing it asks instead of silently keeping a schedule the form does not show.
    if (m_scheduleInput != initialScheduleInput) {
        phraseChanged(m_scheduleInput);
    }
    // This is not redundant after phraseChanged(): when the phrase yields the expression already
    // in m_cronInput, that call stops early, and the stored expression would otherwise go
    // unvalidated.
    if (m_cronInput != initialCron) {
        cronChanged(m_cronInput);
    }
    if (m_schedule != initialCron) {
        refreshUpcomingRuns();
    }
}

QString JobFormModel::title() const
{
    return mode() == Mode::Add ? u"新規ジョブを作成"_s : u"ジョブを編集"_s;
}

QString JobFormModel::subtitle() const
{
    return mode() == Mode::Add ? u"実行内容を選び、スケジュールを設定します。"_s
                               : u"スケジュール、コマンド、AIプロンプトを変更します。"_s;
}

QString JobFormModel::headerSymbol() const
{
    return mode() == Mode::Add ? u"plus"_s : u"pencil"_s;
}

QString JobFormModel::saveButtonTitle() const
{
    return mode() == Mode::Add ? u"ジョブを作成"_s : u"変更を保存"_s;
}

void JobFormModel::setName(const QString& name)
{
    if (name == m_name) {
        return;
    }
    m_name = name;
    emit changed();
}

// The first loss of focus is remembered for good. From then on showsNameError() may report a blank
// name, so a new form does not open with an error on a field the user has not visited.
void JobFormModel::nameFocusLost()
{
    if (m_nameTouched) {
        return;
    }
    m_nameTouched = true;
    emit changed();
}

// Choosing the current kind again returns early and so keeps the consent already given. The prompt
// and command texts both survive a switch, so going back to the other kind shows what was typed
// before.
void JobFormModel::selectJobType(CronJob::JobType type)
{
    if (type == m_jobType) {
        return;
    }
    // Consent was given for what the old kind runs; a different kind has to be granted anew.
    m_executionPermission = Permission::Restricted;
    m_jobType = type;
    emit changed();
}

// The whole chain down to the upcoming runs finishes before the single changed(). The assign
// helpers do not emit for that reason; a caller that uses them has to emit itself.
void JobFormModel::setScheduleInput(const QString& text)
{
    if (text == m_scheduleInput) {
        return;
    }
    assignScheduleInput(text);
    emit changed();
}

// Editing the expression leaves the phrase field as it is. Nothing flows back from cron to phrase,
// so the two fields cannot trigger each other in a loop.
void JobFormModel::setCronInput(const QString& text)
{
    if (text == m_cronInput) {
        return;
    }
    assignCronInput(text);
    emit changed();
}

void JobFormModel::assignScheduleInput(const QString& text)
{
    m_scheduleInput = text;
    phraseChanged(text);
}

void JobFormModel::assignCronInput(const QString& text)
{
    m_cronInput = text;
    cronChanged(text);
}

// Skipping an equal schedule saves recomputing the runs. It also means that code which writes
// m_schedule directly, as hydrate() and applyPreset() do, has to call refreshUpcomingRuns()
// itself.
void JobFormModel::assignSchedule(const QString& text)
{
    if (text == m_schedule) {
        return;
    }
    m_schedule = text;
    refreshUpcomingRuns();
}

// Tries the text as a phrase first and as a raw expression second. If neither fits, `cron` stays
// empty, which clears the expression and the schedule, so a form with an unreadable phrase cannot
// be saved with the previous schedule.
void JobFormModel::phraseChanged(const QString& text)
{
    QString cron;
    if (const std::optional<QString> translated = NLSchedule::toCron(text)) {
        cron = *translated;
        m_scheduleInputRecognized = true;
    } else if (NLSchedule::isLikelyCron(text)) {
        // Looking like cron is enough to count as recognised; cronChanged() does the real
        // validation. A malformed expression therefore shows the parser's message instead of the
        // "could not interpret" text.
        cron = text.trimmed(); // letters as typed: "0 9 * * MON" stays in capitals
        m_scheduleInputRecognized = true;
    } else {
        m_scheduleInputRecognized = false;
    }
    // An unchanged expression already has its error and schedule worked out, so the rest of the
    // chain is skipped.
    if (cron != m_cronInput) {
        assignCronInput(cron);
    }
}

// validate() returns a message on failure and nothing on success. After this call m_schedule is
// either empty or a trimmed expression that passed, so " 0 9 * * * " becomes "0 9 * * *". An empty
// expression clears the schedule without raising an error.
void JobFormModel::cronChanged(const QString& text)
{
    const QString trimmed = text.trimmed();
    const std::optional<QString> message = CronParser::validate(trimmed);
    m_scheduleError = trimmed.isEmpty() ? std::nullopt : message;
    assignSchedule(message ? QString() : trimmed);
}

void JobFormModel::refreshUpcomingRuns()
{
    m_upcomingRuns.clear();
    const std::optional<CronParser::Parsed> parsed =
        m_schedule.isEmpty() ? std::nullopt : CronParser::parse(m_schedule);
    if (!parsed) {
        return;
    }
    // Each run found becomes the starting point of the next search. For "0 9 * * 1-5" starting on
    // a Friday at 10:00 the list begins with Monday 9:00, then Tuesday 9:00. It ends early if the
    // parser finds no further date.
    QDateTime cursor = m_clock.now();
    const QTimeZone timeZone = zone();
    for (int i = 0; i < upcomingRunCount; ++i) {
        const std::optional<QDateTime> next = parsed->nextDate(cursor, timeZone);
        if (!next) {
            break;
        }
        m_upcomingRuns.append(*next);
        cursor = *next;
    }
}

void JobFormModel::applyPreset(const NLSchedule::Preset& preset)
{
    // All three fields at once, then each changed field's follow-up in chain order. Pressing the same chip
    // again changes nothing, so nothing runs.
    const bool inputChanged = preset.label != m_scheduleInput;
    const bool cronChangedNow = preset.cron != m_cronInput;
    const bool scheduleChanged = preset.cron != m_schedule;
    m_scheduleInput = preset.label;
    m_cronInput = preset.cron;
    m_schedule = preset.cron;
    if (inputChanged) {
        phraseChanged(m_scheduleInput);
    }
    if (cronChangedNow) {
        cronChanged(m_cronInput);
    }
    // m_schedule already holds the preset's expression, so assignSchedule() inside cronChanged()
    // sees no difference and leaves the old runs in place. This call replaces them.
    if (scheduleChanged) {
        refreshUpcomingRuns();
    }
    emit changed();
}

void JobFormModel::toggleCronEditor()
{
    m_showCronEditor = !m_showCronEditor;
    emit changed();
}

void JobFormModel::openCronEditor()
{
    if (m_showCronEditor) {
        return;
    }
    m_showCronEditor = true;
    emit changed();
}

void JobFormModel::setShowUpcomingRuns(bool shown)
{
    if (shown == m_showUpcomingRuns) {
        return;
    }
    m_showUpcomingRuns = shown;
    emit changed();
}

void JobFormModel::setCommand(const QString& command)
{
    if (command == m_command) {
        return;
    }
    m_command = command;
    emit changed();
}

void JobFormModel::setPrompt(const QString& prompt)
{
    if (prompt == m_prompt) {
        return;
    }
    m_prompt = prompt;
    emit changed();
}

void JobFormModel::setWorkingDirectory(const QString& path)
{
    if (path == m_workingDirectory) {
        return;
    }
    m_workingDirectory = path;
    validateWorkingDir();
    emit changed();
}

// Unlike setWorkingDirectory(), this has no equality check, so picking the same folder again
// validates it again and notifies listeners.
void JobFormModel::chooseWorkingDirectory(const QString& path)
{
    m_workingDirectory = path;
    validateWorkingDir();
    emit changed();
}

void JobFormModel::openWorkingDirSection()
{
    if (m_showWorkingDir) {
        return;
    }
    m_showWorkingDir = true;
    emit changed();
}

void JobFormModel::validateWorkingDir()
{
    // An empty path means no working folder and is accepted without asking the store. Here a true
    // result means the folder is acceptable, the opposite sense of CronParser::validate().
    if (m_workingDirectory.isEmpty() || JobStore::validateWorkingDirectory(m_workingDirectory)) {
        m_workingDirError.reset();
    } else {
        m_workingDirError = folderErrorText();
    }
}

// Switching on only asks: the permission stays as it was until confirmPermission() runs. Switching
// off takes effect at once, without a question.
void JobFormModel::setPermissionSwitch(bool on)
{
    if (on) {
        // The flag is set before the request goes out, because a listener may answer during the
        // emit. Setting it afterwards would mark the question as open again after it had been
        // answered.
        m_showPermissionConfirmation = true;
        emit changed();
        emit permissionConfirmationRequested();
        return;
    }
    m_executionPermission = Permission::Restricted;
    emit changed();
}

void JobFormModel::confirmPermission()
{
    m_executionPermission = Permission::Unrestricted;
    m_showPermissionConfirmation = false;
    emit changed();
}

void JobFormModel::cancelPermission()
{
    m_executionPermission = Permission::Restricted;
    m_showPermissionConfirmation = false;
    emit changed();
}

void JobFormModel::requestDismiss()
{
    if (isDirty()) {
        // While the question is open, further attempts to leave are swallowed, so pressing Escape
        // twice does not ask twice.
        if (!m_showDiscardConfirmation) {
            m_showDiscardConfirmation = true;
            emit changed();
            emit discardConfirmationRequested();
        }
        return;
    }
    emit finished(false);
}

// Ends the form without testing isDirty() again; going back through requestDismiss() would repeat
// the question, since the edits are still in the fields.
void JobFormModel::discardChanges()
{
    m_showDiscardConfirmation = false;
    emit finished(false);
}

void JobFormModel::keepEditing()
{
    m_showDiscardConfirmation = false;
    emit changed();
}

// Does nothing while validationMessage() has something to report. If the store returns an error,
// its message is kept and the form stays open with the input intact; the toast and finished(true)
// follow only on success.
void JobFormModel::save()
{
    if (!isValid()) {
        return;
    }
    const bool prompted = isPrompt(m_jobType);
    const std::optional<QString> folder =
        m_workingDirectory.isEmpty() ? std::nullopt : std::optional<QString>(m_workingDirectory);
    // Only the text that belongs to the chosen kind is stored. Saving a job switched from command
    // to prompt empties its command, and the reverse switch removes its prompt.
    const QString command = prompted ? QString() : m_command;
    const std::optional<QString> prompt = prompted ? std::optional<QString>(m_prompt) : std::nullopt;

    std::optional<JobStore::Error> error;
    if (m_job) {
        // The copy comes from the job as it was opened: fields the form does not show are written back as
        // they were then.
        CronJob edited = *m_job;
        edited.name = m_name;
        edited.schedule = m_schedule;
        edited.command = command;
        edited.jobType = m_jobType;
        edited.prompt = prompt;
        edited.workingDirectory = folder;
        edited.executionPermission = m_executionPermission;
        error = m_store.updateJob(edited);
    } else {
        error = m_store.addJob(m_name, m_schedule, command, m_jobType, prompt, folder, m_executionPermission);
    }
    if (error) {
        m_errorMessage = error->message;
        emit changed();
        return;
    }
    m_toasts.show(m_job ? ToastMessage::jobSavedText(m_name) : ToastMessage::jobCreatedText(m_name),
                  ToastMessage::Kind::Success);
    emit finished(true);
}

// The values are positional, so their order has to match the members of Snapshot. The effective
// schedule is compared, not the phrase or the raw expression: another wording that gives the same
// schedule does not make the form dirty.
JobFormModel::Snapshot JobFormModel::currentSnapshot() const
{
    return {m_name, m_jobType, m_schedule, m_command, m_prompt, m_workingDirectory, m_executionPermission};
}

bool JobFormModel::isDirty() const
{
    return m_pristine && *m_pristine != currentSnapshot();
}

bool JobFormModel::showsNameError() const
{
    return m_nameTouched && trimBlanks(m_name).isEmpty();
}

// Returns the first problem in a fixed order: name, schedule, folder, then the text of the chosen
// kind and its permission. A user with several mistakes sees them one after another. No value
// means the form can be saved.
std::optional<QString> JobFormModel::validationMessage() const
{
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        return u"名前を入力してください"_s;
    }
    // The name is measured after trimming, whereas the prompt and the command below are measured
    // as typed, including outer blanks.
    if (auto message = tooLong(name, ValidationError::maxNameLength, u"名前"_s)) {
        return message;
    }
    if (m_schedule.isEmpty() || CronParser::validate(m_schedule)) {
        return u"スケジュールが正しくありません"_s;
    }
    if (m_workingDirError) {
        return m_workingDirError;
    }
    if (isPrompt(m_jobType)) {
        if (m_prompt.trimmed().isEmpty()) {
            return u"プロンプトを入力してください"_s;
        }
        // Prompt jobs end here, with no value if the length fits. They can therefore be saved
        // while restricted; the permission check at the end concerns commands.
        return tooLong(m_prompt, ValidationError::maxPromptLength, u"プロンプト"_s);
    }
    if (m_command.trimmed().isEmpty()) {
        return u"コマンドを入力してください"_s;
    }
    if (auto message = tooLong(m_command, ValidationError::maxCommandLength, u"コマンド"_s)) {
        return message;
    }
    if (m_executionPermission != Permission::Unrestricted) {
        return u"このコマンドを自動実行するには許可が必要です"_s;
    }
    return std::nullopt;
}

bool JobFormModel::isValid() const
{
    return !validationMessage().has_value();
}

// An expression error outranks the state of the phrase. An empty phrase is not reported as
// unrecognised: with an expression typed directly the result is Interpreted, and with no schedule
// it is Blank.
JobFormModel::Feedback JobFormModel::feedback() const
{
    if (m_scheduleError) {
        return Feedback::Error;
    }
    if (m_scheduleInput.isEmpty() || m_scheduleInputRecognized) {
        return m_schedule.isEmpty() ? Feedback::Blank : Feedback::Interpreted;
    }
    return Feedback::Unrecognised;
}

QString JobFormModel::feedbackText() const
{
    switch (feedback()) {
    case Feedback::Error:
        // The dereference is valid because feedback() returns Error only while m_scheduleError
        // holds a value.
        return *m_scheduleError;
    case Feedback::Interpreted: {
        QString text = CronParser::describe(m_schedule);
        if (!m_upcomingRuns.isEmpty()) {
            text += u" · 次回："_s + formatNextRunCompact(m_upcomingRuns.constFirst());
        }
        return text;
    }
    case Feedback::Unrecognised:
        return unrecognisedText();
    case Feedback::Blank:
        break;
    }
    return {};
}

ThemeColor JobFormModel::feedbackColor() const
{
    switch (feedback()) {
    case Feedback::Error:
        return ThemeColor::Danger;
    case Feedback::Interpreted:
        return ThemeColor::SuccessDark;
    case Feedback::Unrecognised:
        return ThemeColor::Warn;
    case Feedback::Blank:
        break;
    }
    return ThemeColor::TextTertiary;
}

QString JobFormModel::feedbackSymbol() const
{
    switch (feedback()) {
    case Feedback::Error:
        return u"exclamationmark.circle.fill"_s;
    case Feedback::Interpreted:
        return u"checkmark.circle.fill"_s;
    case Feedback::Unrecognised:
        return u"questionmark.circle.fill"_s;
    case Feedback::Blank:
        break;
    }
    return {};
}

ThemeColor JobFormModel::cronTextColor() const
{
    if (m_scheduleError) {
        return ThemeColor::Danger;
    }
    return m_schedule.isEmpty() ? ThemeColor::TextTertiary : ThemeColor::SuccessDark;
}

QTimeZone JobFormModel::zone() const
{
    return m_clock.timeZone();
}

// The current time is converted to the form's zone before the date is taken, so "today" agrees
// with the days used for grouping the runs.
QDate JobFormModel::today() const
{
    return m_clock.now().toTimeZone(zone()).date();
}

// Days are counted in the form's zone: a run at 23:30 UTC belongs to the next day, at 8:30, when
// the zone is UTC+9. QMap iterates its keys in ascending order, so the groups come out by date
// without another sort.
QList<JobFormModel::DayGroup> JobFormModel::upcomingRunDayGroups() const
{
    QMap<QDate, QList<QDateTime>> byDay;
    const QTimeZone timeZone = zone();
    for (const QDateTime& run : m_upcomingRuns) {
        byDay[run.toTimeZone(timeZone).date()].append(run);
    }
    QList<DayGroup> groups;
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it) {
        QList<QDateTime> runs = it.value();
        std::sort(runs.begin(), runs.end());
        groups.append({it.key(), runs});
    }
    return groups;
}

QString JobFormModel::runDayTitle(const QDate& day) const
{
    const QDate now = today();
    if (day == now) {
        return u"今日"_s;
    }
    if (day == now.addDays(1)) {
        return u"明日"_s;
    }
    // The start of the day is taken in the same zone that formats it; a midnight from a different
    // zone could fall on the neighbouring date and give the wrong weekday.
    return VelmoraFormat::weekdayShort(day.startOfDay(zone()), zone());
}

QString JobFormModel::runDaySubtitle(const QDate& day) const
{
    return VelmoraFormat::monthDay(day);
}

QString JobFormModel::formatRunTime(const QDateTime& run) const
{
    return VelmoraFormat::hourMinute(run, zone());
}

// For a 9:00 run this gives the bare time if it is today, the time after "明日 " if it is tomorrow,
// and the weekday with the time for other days. The wording depends on the clock at the moment of
// the call.
QString JobFormModel::formatNextRunCompact(const QDateTime& date) const
{
    const QTimeZone timeZone = zone();
    const QDate day = date.toTimeZone(timeZone).date();
    const QDate now = today();
    if (day == now) {
        return VelmoraFormat::hourMinute(date, timeZone);
    }
    if (day == now.addDays(1)) {
        return u"明日 "_s + VelmoraFormat::hourMinute(date, timeZone);
    }
    return VelmoraFormat::weekdayTime(date, timeZone);
}

QString JobFormModel::permissionLabel() const
{
    return PlatformWording::apply(isPrompt(m_jobType) ? u"Mac全体へのアクセスを許可"_s : u"無人実行を許可"_s);
}

QString JobFormModel::permissionDescription() const
{
    const bool granted = m_executionPermission == Permission::Unrestricted;
    if (isPrompt(m_jobType)) {
        return granted ? u"AIが承認なしでコマンド実行やファイル変更を行えます。信頼できるフォルダでのみ使用してください。"_s
                       : u"推奨。AIツールのサンドボックスを維持し、承認が必要な操作は拒否します。"_s;
    }
    return PlatformWording::apply(
        granted ? u"このコマンドは確認なしでファイル、ネットワーク、インストール済みツールにアクセスできます。"_s
                : u"シェルコマンドはmacOSのユーザー権限で実行されるため、許可が必要です。"_s);
}

ThemeColor JobFormModel::permissionDescriptionColor() const
{
    return m_executionPermission == Permission::Unrestricted ? ThemeColor::Warn : ThemeColor::TextTertiary;
}

// Matches the last check in validationMessage(): a restricted command job cannot be saved, while a
// restricted prompt job can.
bool JobFormModel::permissionNeedsAttention() const
{
    return m_jobType == CronJob::JobType::Command && m_executionPermission == Permission::Restricted;
}

QString JobFormModel::permissionConfirmationTitle() const
{
    return PlatformWording::apply(isPrompt(m_jobType) ? u"AIにMac全体へのアクセスを許可しますか？"_s
                                                       : u"このコマンドの無人実行を許可しますか？"_s);
}

QString JobFormModel::permissionConfirmationMessage() const
{
    return PlatformWording::apply(
        isPrompt(m_jobType)
            ? u"AIツールの承認確認とサンドボックスを無効にします。プロンプトやリポジトリの指示によって、破壊的なコマンドの実行や機密ファイルの読み取りが可能になります。"_s
            : u"VelmoraはこのコマンドをmacOSのユーザー権限で自動実行します。許可する前に、コマンドと作業フォルダを確認してください。"_s);
}

QString JobFormModel::permissionConfirmationButton() const
{
    return isPrompt(m_jobType) ? u"フルアクセスを許可"_s : u"無人実行を許可"_s;
}

QString JobFormModel::promptNote() const
{
    // Each kind other than CodexPrompt gets the second name, including Command, so the note makes
    // sense for the prompt kinds alone.
    const QString tool = m_jobType == CronJob::JobType::CodexPrompt ? u"Codex CLI"_s : u"Claude Code"_s;
    return PlatformWording::apply(u"このMacに"_s + tool + u"をインストールし、ログインしておく必要があります。"_s);
}

QString JobFormModel::unrecognisedText()
{
    return u"解釈できませんでした。「9am」「every 30 minutes」を試すか、詳細設定でCron式を入力してください。"_s;
}

QString JobFormModel::folderErrorText()
{
    return u"ホーム（~）または /tmp 配下のフォルダだけを指定できます。"_s;
}

QString JobFormModel::discardTitle()
{
    return u"変更を破棄しますか？"_s;
}

QString JobFormModel::discardMessage()
{
    return u"保存していない変更は失われます。"_s;
}

QString JobFormModel::discardConfirmTitle()
{
    return u"変更を破棄"_s;
}

QString JobFormModel::discardCancelTitle()
{
    return u"編集を続ける"_s;
}

} // namespace velmora
