/*
 * Checks the path from typed text to a stored job: a phrase becomes cron text, the cron text
 * becomes a schedule, and the schedule gives the upcoming runs, while rules and the store decide
 * whether a save goes through. Tests get a form from addForm or editForm, call its setters in the
 * order a user would, then read its state, its signals, the saved jobs and the toast. The form
 * shares the clock, home folder, database and toasts with the fixture, so a test can change the
 * world behind an open form. Runs are worked out when the schedule changes, so the clock has to be
 * moved before the schedule is set.
 */
#include "ui/editor/EditorFixture.h"

#include "core/schedule/CronParser.h"

#include <QFile>
#include <QSignalSpy>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace velmora;
using namespace velmora::test;

namespace {

using Feedback = JobFormModel::Feedback;
using Type = CronJob::JobType;
using Permission = CronJob::ExecutionPermission;

class JobFormModelTest : public EditorFixture
{
};

// Converts to Berlin time before formatting, so the expected texts don't depend on the time zone
// of the machine. Month and day are not padded and the year is dropped: 3 March at nine reads "3/3
// 09:00".
QStringList times(const QList<QDateTime>& runs)
{
    QStringList list;
    for (const QDateTime& run : runs) {
        list.append(run.toTimeZone(EditorFixture::berlin()).toString(u"M/d HH:mm"_s));
    }
    return list;
}

// Counts whole units, not UTF-16 code units, so a unit that is one visible character but several
// code units still gives exactly count characters. A count of zero or less gives an empty string.
QString repeated(const QString& unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

} // namespace

TEST_F(JobFormModelTest, NewForm_StartsOnWeekdayMorningsAndAsksForNameThenPrompt)
{
    const auto form = addForm();
    EXPECT_EQ(form->mode(), JobFormModel::Mode::Add);
    EXPECT_EQ(form->jobType(), Type::ClaudePrompt);
    EXPECT_EQ(form->scheduleInput(), u"平日 9:00"_s);
    EXPECT_EQ(form->cronInput(), u"0 9 * * 1-5"_s);
    EXPECT_EQ(form->schedule(), u"0 9 * * 1-5"_s);
    EXPECT_TRUE(form->scheduleInputRecognized());
    EXPECT_FALSE(form->showCronEditor());
    EXPECT_EQ(form->executionPermission(), Permission::Restricted);
    EXPECT_FALSE(form->isDirty());
    EXPECT_EQ(form->saveButtonTitle(), u"ジョブを作成"_s);

    // Monday 20:30: the next weekday mornings, the first one tomorrow.
    ASSERT_EQ(form->upcomingRuns().size(), 10);
    // first(3) needs at least three entries, which the ASSERT above secures by ending the test
    // early.
    EXPECT_EQ(times(form->upcomingRuns()).first(3), (QStringList{u"3/3 09:00"_s, u"3/4 09:00"_s, u"3/5 09:00"_s}));
    EXPECT_EQ(form->feedback(), Feedback::Interpreted);
    EXPECT_EQ(form->feedbackText(), CronParser::describe(u"0 9 * * 1-5"_s) + u" · 次回：明日 09:00"_s);

    // The form reports one problem at a time. Name and prompt are both empty here, and the name
    // comes first.
    EXPECT_EQ(form->validationMessage(), u"名前を入力してください"_s);
    form->setName(u"digest"_s);
    EXPECT_EQ(form->validationMessage(), u"プロンプトを入力してください"_s);
    form->setPrompt(u"summarise the news"_s);
    EXPECT_EQ(form->validationMessage(), std::nullopt);
    EXPECT_TRUE(form->isValid());
}

TEST_F(JobFormModelTest, Typing_RunsTheChainFromPhraseToRuns)
{
    struct Step
    {
        QString phrase;
        QString cronInput;
        QString schedule;
        bool recognized;
        Feedback feedback;
    };
    // The steps share one form, so each one also has to replace what the step before left behind.
    // "hello", for instance, must clear the cron text and the runs of 毎日 8:00, and the ideographic
    // space U+3000 has to separate words like a plain one.
    const std::vector<Step> steps{
        {u"every 5 minutes"_s, u"*/5 * * * *"_s, u"*/5 * * * *"_s, true, Feedback::Interpreted},
        {u"0 9 * * MON"_s, u"0 9 * * MON"_s, u"0 9 * * MON"_s, true, Feedback::Interpreted},
        {u"  0 9 * * *  "_s, u"0 9 * * *"_s, u"0 9 * * *"_s, true, Feedback::Interpreted},
        {u"毎日\u30008:00"_s, u"0 8 * * *"_s, u"0 8 * * *"_s, true, Feedback::Interpreted},
        {u"hello"_s, QString(), QString(), false, Feedback::Unrecognised},
        {u"30"_s, QString(), QString(), false, Feedback::Unrecognised},
        {u"毎日 25:00"_s, QString(), QString(), false, Feedback::Unrecognised},
        {QString(), QString(), QString(), false, Feedback::Blank},
        {u"every 90 minutes"_s, u"*/90 * * * *"_s, u"*/90 * * * *"_s, true, Feedback::Interpreted},
    };
    const auto form = addForm();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.phrase.toStdString());
        form->setScheduleInput(step.phrase);
        EXPECT_EQ(form->cronInput(), step.cronInput);
        EXPECT_EQ(form->schedule(), step.schedule);
        EXPECT_EQ(form->scheduleError(), std::nullopt);
        EXPECT_EQ(form->feedback(), step.feedback);
        // Runs are present exactly when there is a schedule, so no stale preview may survive a
        // phrase that can't be read.
        EXPECT_EQ(form->upcomingRuns().isEmpty(), step.schedule.isEmpty());
        // The recognised flag is not compared for the blank phrase, so the false in that row has
        // no effect.
        if (!step.phrase.isEmpty()) {
            EXPECT_EQ(form->scheduleInputRecognized(), step.recognized);
        }
    }
    EXPECT_EQ(form->cronTextColor(), ThemeColor::SuccessDark);

    // Every five minutes at 20:30 runs next at 20:35, today.
    form->setScheduleInput(u"every 5 minutes"_s);
    EXPECT_EQ(times(form->upcomingRuns()).first(2), (QStringList{u"3/2 20:35"_s, u"3/2 20:40"_s}));
    // A run later today is shown by its time alone. Compare the 明日 prefix a new form shows for
    // tomorrow's run.
    EXPECT_TRUE(form->feedbackText().endsWith(u" · 次回：20:35"_s));
}

// The chain runs one way: a phrase writes the cron text, but cron text never changes the phrase.
// The steps build on each other, so their order matters.
TEST_F(JobFormModelTest, CronEditor_OverridesThePhraseAndReportsParserErrors)
{
    const auto form = addForm();
    form->setScheduleInput(u"hello"_s);
    EXPECT_EQ(form->feedbackText(), JobFormModel::unrecognisedText());
    EXPECT_EQ(form->feedbackColor(), ThemeColor::Warn);
    EXPECT_EQ(form->cronTextColor(), ThemeColor::TextTertiary);

    // A valid cron typed in the editor is used, but the phrase stays unrecognised.
    form->setCronInput(u"0 9 * * *"_s);
    EXPECT_EQ(form->schedule(), u"0 9 * * *"_s);
    EXPECT_EQ(form->upcomingRuns().size(), 10);
    // The feedback line judges the phrase, while the colour of the cron text judges the cron. That
    // is why the two disagree here.
    EXPECT_EQ(form->feedback(), Feedback::Unrecognised);
    EXPECT_EQ(form->cronTextColor(), ThemeColor::SuccessDark);
    EXPECT_EQ(form->scheduleInput(), u"hello"_s);

    // Four fields instead of five. A parser error outranks the unrecognised phrase in the
    // feedback, and it empties the schedule and the runs so that nothing old can be saved or
    // shown.
    form->setCronInput(u"0 9 * *"_s);
    EXPECT_EQ(form->scheduleError(), CronParser::fieldCountMessage(4));
    EXPECT_EQ(form->schedule(), QString());
    EXPECT_TRUE(form->upcomingRuns().isEmpty());
    EXPECT_EQ(form->feedback(), Feedback::Error);
    EXPECT_EQ(form->feedbackText(), CronParser::fieldCountMessage(4));
    EXPECT_EQ(form->feedbackSymbol(), u"exclamationmark.circle.fill"_s);
    EXPECT_EQ(form->cronTextColor(), ThemeColor::Danger);
    // The name rule comes before the schedule rule, so the schedule message appears only once a
    // name has been set.
    EXPECT_EQ(form->validationMessage(), u"名前を入力してください"_s);
    form->setName(u"n"_s);
    EXPECT_EQ(form->validationMessage(), u"スケジュールが正しくありません"_s);

    // Empty cron text counts as not filled in rather than wrong: the error goes away and the
    // colour returns to the neutral one.
    form->setCronInput(QString());
    EXPECT_EQ(form->scheduleError(), std::nullopt);
    EXPECT_EQ(form->cronTextColor(), ThemeColor::TextTertiary);
    // A readable phrase fills the cron text again. Emptying that text afterwards gives Blank and
    // not Unrecognised, because the phrase "9am" itself is still understood.
    form->setScheduleInput(u"9am"_s);
    EXPECT_EQ(form->schedule(), u"0 9 * * *"_s);
    form->setCronInput(QString());
    EXPECT_EQ(form->feedback(), Feedback::Blank); // recognised phrase, emptied cron
    EXPECT_TRUE(form->feedbackText().isEmpty());
}

// The refresh of the runs hangs on a change of the cron string. "weekdays at 9am" gives the 0 9 *
// * 1-5 that a new form already holds, so the chain ends there and the old dates stay.
TEST_F(JobFormModelTest, SameCronFromAnotherPhrase_StopsTheChainAndKeepsTheRuns)
{
    const auto form = addForm();
    const QList<QDateTime> before = form->upcomingRuns();
    clock.advanceSecs(3 * 86400); // a refresh now would give other dates
    form->setScheduleInput(u"weekdays at 9am"_s);
    EXPECT_EQ(form->schedule(), u"0 9 * * 1-5"_s);
    EXPECT_EQ(form->upcomingRuns(), before);
    // The phrase is not among the compared values, so different wording for the same schedule is
    // no change.
    EXPECT_FALSE(form->isDirty());

    form->setScheduleInput(u"weekdays at 10am"_s);
    EXPECT_TRUE(form->isDirty());
    // The new cron string forces a refresh, which now reads the moved clock. Monday 2 March plus
    // three days is Thursday evening, so the next weekday at ten is Friday 6 March.
    EXPECT_EQ(times(form->upcomingRuns()).first(1), QStringList{u"3/6 10:00"_s});
}

TEST_F(JobFormModelTest, Presets_FillAllThreeFieldsEvenWhenPressedAgain)
{
    const auto form = addForm();
    // The tests pick presets by position: 2 is weekdays at noon and 1 is hourly. Reordering the
    // preset list breaks them.
    const NLSchedule::Preset& noon = NLSchedule::presets().at(2);
    // Leaves a parser error behind, which the preset has to clear along with replacing the text.
    form->setCronInput(u"bad"_s);
    form->applyPreset(noon);
    EXPECT_EQ(form->scheduleInput(), u"平日 正午"_s);
    EXPECT_EQ(form->cronInput(), u"0 12 * * 1-5"_s);
    EXPECT_EQ(form->schedule(), u"0 12 * * 1-5"_s);
    EXPECT_EQ(form->scheduleError(), std::nullopt);
    EXPECT_EQ(form->upcomingRuns().size(), 10);

    form->setScheduleInput(u"平日 正午 "_s); // same cron, different text
    // The cron string is already the preset's, so a chain that stops at an equal cron would leave
    // the trailing blank in the phrase. The preset must write its fields regardless.
    form->applyPreset(noon);
    EXPECT_EQ(form->scheduleInput(), u"平日 正午"_s);
    EXPECT_EQ(form->schedule(), u"0 12 * * 1-5"_s);

    form->openCronEditor();
    // The second call shows that opening sets the state and doesn't flip it. If it flipped, the
    // toggle below would end with the editor open.
    form->openCronEditor();
    EXPECT_TRUE(form->showCronEditor());
    form->toggleCronEditor();
    EXPECT_FALSE(form->showCronEditor());
}

TEST_F(JobFormModelTest, Preview_GroupsRunsByLocalDay)
{
    const auto form = addForm();
    form->applyPreset(NLSchedule::presets().at(1)); // 毎時 at 20:30
    const QList<JobFormModel::DayGroup> groups = form->upcomingRunDayGroups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(form->runDayTitle(groups[0].day), u"今日"_s);
    EXPECT_EQ(times(groups[0].runs), (QStringList{u"3/2 21:00"_s, u"3/2 22:00"_s, u"3/2 23:00"_s}));
    EXPECT_EQ(form->runDayTitle(groups[1].day), u"明日"_s);
    // The preview holds ten runs. Three hourly runs remain before midnight, so seven fall on the
    // next day, from 00:00 to 06:00.
    EXPECT_EQ(groups[1].runs.size(), 7);
    EXPECT_EQ(times(groups[1].runs).last(), u"3/3 06:00"_s);

    // Every minute just before midnight: the ten minutes fall on two days.
    clock.set(at(2026, 3, 2, 23, 55, 20));
    // The clock was set first because this change of schedule is what reads it.
    form->setScheduleInput(u"毎分"_s);
    const QList<JobFormModel::DayGroup> midnight = form->upcomingRunDayGroups();
    ASSERT_EQ(midnight.size(), 2);
    EXPECT_EQ(times(midnight[0].runs).first(), u"3/2 23:56"_s);
    // At 23:55:20 the next full minute is 23:56, so 23:56 to 23:59 make four runs and 00:00 to
    // 00:05 the other six.
    EXPECT_EQ(midnight[0].runs.size(), 4);
    EXPECT_EQ(times(midnight[1].runs).last(), u"3/3 00:05"_s);

    // Three weeks ahead: titled by its weekday, and the compact text has no date.
    form->setCronInput(u"0 9 23 3 *"_s);
    // This cron fires once a year, so the first group holds the run of 23 March 2026, a Monday 21
    // days after the clock's date.
    const QList<JobFormModel::DayGroup> far = form->upcomingRunDayGroups();
    ASSERT_FALSE(far.isEmpty());
    EXPECT_EQ(form->runDayTitle(far[0].day), u"月"_s);
    EXPECT_EQ(form->runDaySubtitle(far[0].day), u"3/23"_s);
    EXPECT_EQ(form->formatNextRunCompact(far[0].runs[0]), u"月 09:00"_s);

    // The titles follow the clock at the time they are asked for, not at the refresh.
    clock.set(at(2026, 3, 22, 12, 0));
    // The group was fetched before the clock moved, and its day has not changed. Only the title is
    // worked out anew, since 23 March is now one day away.
    EXPECT_EQ(form->runDayTitle(far[0].day), u"明日"_s);
}

TEST_F(JobFormModelTest, Preview_SkipsTheHourThatDaylightSavingRemoves)
{
    // Berlin moves from 02:00 to 03:00 on 29 March 2026.
    clock.set(at(2026, 3, 28, 23, 30));
    // The form is created after the clock is set, so its first runs are already worked out for the
    // night of the change.
    const auto form = addForm();
    form->setScheduleInput(u"hourly"_s);
    // 02:00 doesn't exist that night. The list has to go from 01:00 to 03:00 without moving the
    // lost run to another time or listing 03:00 twice.
    EXPECT_EQ(times(form->upcomingRuns()).first(4),
              (QStringList{u"3/29 00:00"_s, u"3/29 01:00"_s, u"3/29 03:00"_s, u"3/29 04:00"_s}));
}

// Opening a stored job runs the chain backwards and then forwards: the cron is turned into a
// phrase where one exists, and the phrase gives the cron again. The form is dirty when that result
// differs from the stored text.
TEST_F(JobFormModelTest, Hydration_ShowsThePhraseAndIsDirtyOnlyWhenTheChainRewritesTheSchedule)
{
    struct Case
    {
        QString stored;
        QString scheduleInput;
        // True where no phrase exists for the cron. The raw cron then stands in the phrase field
        // and the editor is open to show it.
        bool cronEditor;
        QString schedule;
        bool dirty;
    };
    // "00 9 * * *" becomes 毎日 09:00, which gives back "0 9 * * *". That means the same but is
    // other text, so the form starts dirty. "61 * * * *" is out of range, so the schedule ends up
    // empty and differs from the stored one as well.
    const std::vector<Case> cases{
        {u"0 9 * * 1-5"_s, u"平日 9:00"_s, false, u"0 9 * * 1-5"_s, false},
        {u"30 7 * * 3"_s, u"毎週水曜日 07:30"_s, false, u"30 7 * * 3"_s, false},
        {u"@daily"_s, u"@daily"_s, true, u"@daily"_s, false},
        {u"*/5 9-17 * * 1-5"_s, u"*/5 9-17 * * 1-5"_s, true, u"*/5 9-17 * * 1-5"_s, false},
        {u"0 9 * * MON"_s, u"0 9 * * MON"_s, true, u"0 9 * * MON"_s, false},
        {u"00 9 * * *"_s, u"毎日 09:00"_s, false, u"0 9 * * *"_s, true},
        {u"0 9 * * 6,0"_s, u"週末 09:00"_s, false, u"0 9 * * 0,6"_s, true},
        {u" 0 9 * * 1 "_s, u"毎週月曜日 09:00"_s, false, u"0 9 * * 1"_s, true},
        {u"61 * * * *"_s, u"61 * * * *"_s, true, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const auto form = editForm(storedJob(c.stored));
        EXPECT_EQ(form->scheduleInput(), c.scheduleInput);
        EXPECT_EQ(form->showCronEditor(), c.cronEditor);
        EXPECT_EQ(form->schedule(), c.schedule);
        EXPECT_EQ(form->isDirty(), c.dirty);
        EXPECT_EQ(form->upcomingRuns().isEmpty(), c.schedule.isEmpty());
    }
}

TEST_F(JobFormModelTest, Hydration_FillsTheFormAsStoredWithoutCheckingTheFolder)
{
    CronJob job = storedJob(u"0 9 * * 1-5"_s, Type::CodexPrompt);
    // The form keeps the blanks as stored. Trimming happens on save, so hydration alone must not
    // make the form dirty.
    job.name = u"  spaced name "_s;
    job.workingDirectory = home.filePath(u"gone"_s); // no longer exists
    const auto form = editForm(job);
    EXPECT_EQ(form->mode(), JobFormModel::Mode::Edit);
    EXPECT_EQ(form->title(), u"ジョブを編集"_s);
    EXPECT_EQ(form->saveButtonTitle(), u"変更を保存"_s);
    EXPECT_EQ(form->name(), u"  spaced name "_s);
    EXPECT_EQ(form->jobType(), Type::CodexPrompt);
    EXPECT_EQ(form->prompt(), u"summarise"_s);
    EXPECT_EQ(form->workingDirectory(), home.filePath(u"gone"_s));
    EXPECT_TRUE(form->showWorkingDir());
    // A folder is checked when it is edited or chosen, not when the form is filled. A missing
    // stored folder therefore shows no error until the store refuses the save.
    EXPECT_EQ(form->workingDirError(), std::nullopt);
    EXPECT_EQ(form->executionPermission(), Permission::Unrestricted);
    EXPECT_FALSE(form->isDirty());

    // The default stored job is a command without prompt or folder. The missing values show as
    // empty text and a closed section, and neither counts as a change.
    const auto bare = editForm(storedJob());
    EXPECT_EQ(bare->prompt(), QString());
    EXPECT_FALSE(bare->showWorkingDir());
    EXPECT_FALSE(bare->isDirty());
}

TEST_F(JobFormModelTest, Dirty_FollowsTheSevenSavedValuesOnly)
{
    const auto form = addForm();
    // These calls change what is shown, not what would be saved, and the phrase leads to the same
    // cron. None of them may make the form dirty.
    form->openCronEditor();
    form->openWorkingDirSection();
    form->setShowUpcomingRuns(true);
    form->nameFocusLost();
    form->setScheduleInput(u"weekdays at 9am"_s);
    EXPECT_FALSE(form->isDirty());

    form->setName(u"x"_s);
    EXPECT_TRUE(form->isDirty());
    // Dirty is a comparison with the starting values, not a flag that stays set, so undoing an
    // edit by hand makes the form clean again.
    form->setName(QString());
    EXPECT_FALSE(form->isDirty());

    // Together with the name above, these cover the seven values. The command counts even while a
    // prompt type is selected, because the comparison doesn't look at which field is in use.
    const std::vector<std::function<void(JobFormModel&)>> changes{
        [](JobFormModel& f) { f.selectJobType(Type::Command); },
        [](JobFormModel& f) { f.setCommand(u"ls"_s); },
        [](JobFormModel& f) { f.setPrompt(u"p"_s); },
        [](JobFormModel& f) { f.setWorkingDirectory(u"/tmp"_s); },
        [](JobFormModel& f) { f.setCronInput(u"* * * * *"_s); },
        [](JobFormModel& f) {
            // The switch alone only asks for consent. Without the confirm call the permission, and
            // so the dirty state, would not change.
            f.setPermissionSwitch(true);
            f.confirmPermission();
        },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        const auto fresh = addForm();
        changes[i](*fresh);
        EXPECT_TRUE(fresh->isDirty());
    }
}

TEST_F(JobFormModelTest, Dismiss_AsksOnlyWhenDirty)
{
    const auto form = addForm();
    QSignalSpy finished(form.get(), &JobFormModel::finished);
    QSignalSpy asked(form.get(), &JobFormModel::discardConfirmationRequested);
    form->requestDismiss();
    // A clean form finishes at once without a question. The spies keep counting through the test,
    // so the later totals include this signal.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(asked.size(), 0);

    form->setName(u"draft"_s);
    form->requestDismiss();
    form->requestDismiss(); // a second request while the question is up asks nothing more
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(form->showDiscardConfirmation());
    form->keepEditing();
    EXPECT_FALSE(form->showDiscardConfirmation());
    EXPECT_EQ(form->name(), u"draft"_s);
    EXPECT_EQ(finished.size(), 1);

    form->requestDismiss();
    form->discardChanges();
    ASSERT_EQ(finished.size(), 2);
    // The argument of finished tells whether a job was saved: false after discarding, true after a
    // successful save.
    EXPECT_EQ(finished.at(1).at(0).toBool(), false);
    EXPECT_TRUE(savedJobs().isEmpty());
}

TEST_F(JobFormModelTest, NameError_ShowsOnlyAfterTheFieldWasLeft)
{
    const auto form = addForm();
    EXPECT_FALSE(form->showsNameError());
    // Leaving the field once is remembered. The later edits show or hide the error by the text
    // alone, without another loss of focus.
    form->nameFocusLost();
    EXPECT_TRUE(form->showsNameError());
    form->setName(u" \t\u3000"_s);
    EXPECT_TRUE(form->showsNameError());
    form->setName(u"\n"_s); // line breaks pass here but not the footer's rule
    EXPECT_FALSE(form->showsNameError());
    EXPECT_EQ(form->validationMessage(), u"名前を入力してください"_s);
    form->setName(u"a"_s);
    EXPECT_FALSE(form->showsNameError());
}

TEST_F(JobFormModelTest, Rules_FirstFailureInOrderWithGraphemeCounts)
{
    // Four emoji held together by joiners: 11 UTF-16 units but one character to the reader. The
    // flag has four units and the accented letter two, so counting with QString::size would give
    // wrong totals in the messages.
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_s; // one character
    const QString flag = u"\U0001F1EF\U0001F1F5"_s;
    const QString accented = u"e\u0301"_s;
    // Lies in the home folder and exists, but is a regular file, so it fails the folder rule for
    // that reason alone.
    const QString badFolder = home.filePath(u"file.txt"_s);
    writeFile(badFolder, "not a folder");

    struct Case
    {
        const char* what;
        std::function<void(JobFormModel&)> setUp;
        // No value means the form is valid.
        std::optional<QString> message;
    };
    // Several cases break more than one rule on purpose, to fix the order: name, schedule, folder,
    // then the prompt or command, with the permission last. Blanks around a name don't count, so
    // 100 emoji between blanks pass and the empty prompt is reported next.
    const std::vector<Case> cases{
        {"blank name", [](JobFormModel& f) { f.setName(u" \n\t"_s); }, u"名前を入力してください"_s},
        {"100 emoji with blanks", [&](JobFormModel& f) { f.setName(u"  "_s + repeated(family, 100) + u" "_s); },
         u"プロンプトを入力してください"_s},
        {"101 emoji", [&](JobFormModel& f) { f.setName(repeated(family, 101)); }, u"名前が長すぎます（101/100文字）"_s},
        {"101 flags", [&](JobFormModel& f) { f.setName(repeated(flag, 101)); }, u"名前が長すぎます（101/100文字）"_s},
        {"120 accented", [&](JobFormModel& f) { f.setName(repeated(accented, 120)); },
         u"名前が長すぎます（120/100文字）"_s},
        {"bad schedule before folder",
         [&](JobFormModel& f) {
             f.setName(u"n"_s);
             f.setCronInput(u"0 9 * *"_s);
             f.setWorkingDirectory(badFolder);
         },
         u"スケジュールが正しくありません"_s},
        {"folder before empty prompt",
         [&](JobFormModel& f) {
             f.setName(u"n"_s);
             f.setWorkingDirectory(badFolder);
         },
         JobFormModel::folderErrorText()},
        {"prompt of blanks",
         [](JobFormModel& f) {
             f.setName(u"n"_s);
             f.setPrompt(u"  \n"_s);
         },
         u"プロンプトを入力してください"_s},
        {"prompt at the limit",
         [](JobFormModel& f) {
             f.setName(u"n"_s);
             // With its blanks this makes 1 + 32766 + 1 = 32768 characters, exactly the limit.
             f.setPrompt(u" "_s + QString(32766, u'p') + u" "_s);
         },
         std::nullopt},
        {"prompt over the limit",
         [&](JobFormModel& f) {
             f.setName(u"n"_s);
             // The emoji adds one character to 32768, so the message says 32769 although the
             // string grew by 11 units.
             f.setPrompt(QString(32768, u'p') + family);
         },
         u"プロンプトが長すぎます（32769/32768文字）"_s},
        {"empty command",
         [](JobFormModel& f) {
             f.setName(u"n"_s);
             f.selectJobType(Type::Command);
             // A command job is judged by its command. The filled prompt doesn't help it.
             f.setPrompt(u"kept but not tested"_s);
         },
         u"コマンドを入力してください"_s},
        {"command at the limit without permission",
         [](JobFormModel& f) {
             f.setName(u"n"_s);
             f.selectJobType(Type::Command);
             // 8192 characters are still allowed, so the check goes on to the permission, which
             // comes after the length.
             f.setCommand(QString(8192, u'c'));
         },
         u"このコマンドを自動実行するには許可が必要です"_s},
        {"command over the limit",
         [&](JobFormModel& f) {
             f.setName(u"n"_s);
             f.selectJobType(Type::Command);
             f.setCommand(QString(8192, u'c') + accented);
         },
         u"コマンドが長すぎます（8193/8192文字）"_s},
        {"command with permission",
         [](JobFormModel& f) {
             f.setName(u"n"_s);
             f.selectJobType(Type::Command);
             f.setCommand(u"ls"_s);
             f.setPermissionSwitch(true);
             f.confirmPermission();
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto form = addForm();
        c.setUp(*form);
        EXPECT_EQ(form->validationMessage(), c.message);
        EXPECT_EQ(form->isValid(), !c.message.has_value());
    }
}

// Turning the switch on opens a question, and confirming it is what grants the permission.
// Changing the job type takes the permission back, so consent given for a prompt can't carry over
// to a command.
TEST_F(JobFormModelTest, Permission_OnlyTheConsentGrantsAndAnotherKindWithdraws)
{
    const auto form = addForm();
    QSignalSpy asked(form.get(), &JobFormModel::permissionConfirmationRequested);
    EXPECT_FALSE(form->permissionNeedsAttention());
    EXPECT_EQ(form->permissionConfirmationTitle(), u"AIにコンピュータ全体へのアクセスを許可しますか？"_s);
    EXPECT_EQ(form->permissionConfirmationButton(), u"フルアクセスを許可"_s);
    EXPECT_EQ(form->promptNote(), u"このコンピュータにClaude Codeをインストールし、ログインしておく必要があります。"_s);
    form->selectJobType(Type::CodexPrompt);
    EXPECT_EQ(form->promptNote(), u"このコンピュータにCodex CLIをインストールし、ログインしておく必要があります。"_s);

    form->setPermissionSwitch(true);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(form->showPermissionConfirmation());
    EXPECT_EQ(form->executionPermission(), Permission::Restricted);
    form->cancelPermission();
    EXPECT_FALSE(form->showPermissionConfirmation());
    EXPECT_EQ(form->executionPermission(), Permission::Restricted);

    form->setPermissionSwitch(true);
    form->confirmPermission();
    EXPECT_EQ(form->executionPermission(), Permission::Unrestricted);
    EXPECT_EQ(form->permissionDescriptionColor(), ThemeColor::Warn);
    // Selecting the current type again is no change of kind, so the consent stays.
    form->selectJobType(Type::CodexPrompt); // the selected card again
    EXPECT_EQ(form->executionPermission(), Permission::Unrestricted);

    form->selectJobType(Type::Command);
    EXPECT_EQ(form->executionPermission(), Permission::Restricted);
    // A command can't run without permission, so the restricted state needs attention here. For
    // the prompt type at the start of the test it did not.
    EXPECT_TRUE(form->permissionNeedsAttention());
    EXPECT_EQ(form->permissionLabel(), u"無人実行を許可"_s);
    EXPECT_EQ(form->permissionDescription(), u"シェルコマンドはログイン中のユーザーの権限で実行されるため、許可が必要です。"_s);
    EXPECT_EQ(form->permissionConfirmationTitle(), u"このコマンドの無人実行を許可しますか？"_s);
    EXPECT_EQ(form->permissionConfirmationMessage(),
              u"Velmoraはこのコマンドをログイン中のユーザーの権限で自動実行します。許可する前に、コマンドと作業フォルダを確認してください。"_s);
    EXPECT_EQ(form->permissionConfirmationButton(), u"無人実行を許可"_s);

    form->setPermissionSwitch(true);
    form->confirmPermission();
    EXPECT_FALSE(form->permissionNeedsAttention());
    form->setPermissionSwitch(false);
    EXPECT_EQ(form->executionPermission(), Permission::Restricted);
    EXPECT_EQ(asked.size(), 3); // turning off asked nothing
}

TEST_F(JobFormModelTest, Folder_CheckedOnEveryEditAndChoiceButNeverRewritten)
{
    const QString file = home.filePath(u"plain.txt"_s);
    writeFile(file, "x");
    const QString inside = folder(u"projects/app"_s);
    struct Case
    {
        QString path;
        bool error;
    };
    // "/tmpx" begins like "/tmp" but doesn't lie beneath it, so comparing text prefixes is not
    // enough. "/usr" exists but lies outside the permitted places, "~" is not expanded, and the
    // last path is 1025 characters long.
    const std::vector<Case> cases{
        {QString(), false},        {inside, false},        {inside + u"/../app"_s, false},
        {u"/tmp"_s, false},        {u"/tmpx"_s, true},     {u"/usr"_s, true},
        {file, true},              {inside + u"/missing"_s, true},
        {u"~"_s, true},            {u"/"_s + QString(1024, u'a'), true},
    };
    const auto form = addForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        form->setWorkingDirectory(c.path);
        // The text stays as entered, even with ".." in it. The resolved path appears only in the
        // saved job.
        EXPECT_EQ(form->workingDirectory(), c.path);
        EXPECT_EQ(form->workingDirError(),
                  c.error ? std::optional<QString>(JobFormModel::folderErrorText()) : std::nullopt);
    }

    // A choice is written and checked even when it repeats the text: the folder may have gone meanwhile.
    form->setWorkingDirectory(inside);
    QDir(inside).removeRecursively();
    form->chooseWorkingDirectory(inside);
    EXPECT_EQ(form->workingDirError(), JobFormModel::folderErrorText());
}

TEST_F(JobFormModelTest, SaveAdd_StoresTheFormAndToastsTheNameAsTyped)
{
    const QString real = folder(u"work/real"_s);
    const QString link = home.filePath(u"link"_s);
    // The link and its target are both in the home folder, so the link passes the check and the
    // save can show which of the two paths is stored.
    ASSERT_TRUE(QFile::link(real, link));

    const auto form = addForm();
    QSignalSpy finished(form.get(), &JobFormModel::finished);
    form->setName(u"  nightly  "_s);
    form->selectJobType(Type::Command);
    form->setCommand(u"make -C ~/src"_s);
    form->setPermissionSwitch(true);
    form->confirmPermission();
    form->selectJobType(Type::ClaudePrompt); // withdraws the permission, keeps the command text
    form->setPrompt(u" review the diff "_s);
    form->setScheduleInput(u"weekdays at noon"_s);
    form->setWorkingDirectory(link);
    form->save();

    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    const QList<CronJob> jobs = savedJobs();
    ASSERT_EQ(jobs.size(), 1);
    const CronJob& job = jobs.first();
    // A UUID with hyphens and without braces: 32 hex digits and 4 hyphens. Letters are stored in
    // upper case.
    EXPECT_EQ(job.id.size(), 36);
    EXPECT_EQ(job.id, job.id.toUpper());
    EXPECT_EQ(job.name, u"nightly"_s);
    EXPECT_EQ(job.schedule, u"0 12 * * 1-5"_s);
    // Text of the kind not in use is dropped from the stored job but stays in the form, as the
    // last check on the command shows.
    EXPECT_EQ(job.command, QString());
    // Unlike the name, the prompt is stored with its outer blanks.
    EXPECT_EQ(job.prompt, u" review the diff "_s);
    EXPECT_EQ(job.jobType, Type::ClaudePrompt);
    EXPECT_EQ(job.workingDirectory, QDir(real).canonicalPath());
    EXPECT_EQ(job.executionPermission, Permission::Restricted);
    EXPECT_TRUE(job.isActive);
    EXPECT_EQ(job.groupName, std::nullopt);
    EXPECT_EQ(form->command(), u"make -C ~/src"_s);

    ASSERT_TRUE(toasts.current().has_value());
    EXPECT_EQ(toasts.current()->text, u"「  nightly  」を作成しました"_s);
    EXPECT_EQ(toasts.current()->kind, ToastMessage::Kind::Success);
    EXPECT_FALSE(toasts.current()->undo);
}

TEST_F(JobFormModelTest, SaveEdit_KeepsIdentityAndTheFieldsTheFormDoesNotShow)
{
    CronJob job = storedJob();
    job.groupName = u"ops"_s;
    job.tagsText = u"nightly"_s;
    database->saveJob(job);
    const auto form = editForm(job);

    // The form keeps the job it was opened with, so this write to the database doesn't reach it.
    CronJob paused = job; // paused elsewhere while the form is open
    paused.isActive = false;
    database->saveJob(paused);

    form->setName(u"backup v2 "_s);
    form->selectJobType(Type::CodexPrompt);
    form->setPrompt(u"check the backups"_s);
    QSignalSpy finished(form.get(), &JobFormModel::finished);
    form->save();
    ASSERT_EQ(finished.size(), 1);

    const QList<CronJob> jobs = savedJobs();
    // One job means the save replaced the stored row by its id and added none.
    ASSERT_EQ(jobs.size(), 1);
    const CronJob& saved = jobs.first();
    EXPECT_EQ(saved.id, job.id);
    EXPECT_EQ(saved.createdAt, job.createdAt);
    // The value comes from the job the form was opened with, not from the row paused in the
    // meantime.
    EXPECT_TRUE(saved.isActive);
    EXPECT_EQ(saved.groupName, u"ops"_s);
    EXPECT_EQ(saved.tagsText, u"nightly"_s);
    EXPECT_EQ(saved.name, u"backup v2"_s);
    EXPECT_EQ(saved.command, QString());
    EXPECT_EQ(saved.prompt, u"check the backups"_s);
    // The stored command had full permission. Changing the type to a prompt withdrew it, and a
    // prompt job may be saved restricted.
    EXPECT_EQ(saved.executionPermission, Permission::Restricted);
    EXPECT_EQ(toasts.current()->text, u"「backup v2 」を保存しました"_s);

    // Saving an unchanged job still writes it.
    const auto again = editForm(saved);
    again->save();
    EXPECT_EQ(toasts.current()->text, u"「backup v2」を保存しました"_s);
}

TEST_F(JobFormModelTest, SaveRefused_ShowsTheStoreMessageAndKeepsTheForm)
{
    const QString project = folder(u"project"_s);
    const auto form = addForm();
    QSignalSpy finished(form.get(), &JobFormModel::finished);
    form->setName(u"n"_s);
    form->setPrompt(u"p"_s);
    form->setWorkingDirectory(project);
    ASSERT_TRUE(form->isValid());

    // Replaced by a regular file between the check and the save.
    QDir(project).removeRecursively();
    writeFile(project, "now a file");
    // The form still holds the result of its earlier folder check, so it lets the save through.
    // The store looks at the folder again and refuses, which leaves the form open with no finished
    // signal and no toast.
    form->save();
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(form->errorMessage(),
              u"作業フォルダはホーム（~）または /tmp 配下の既存フォルダを指定してください。"_s);
    EXPECT_TRUE(savedJobs().isEmpty());
    EXPECT_FALSE(toasts.current().has_value());

    form->setName(u"edited"_s); // editing leaves the banner
    EXPECT_TRUE(form->errorMessage().has_value());

    QFile::remove(project);
    folder(u"project"_s);
    // Works without touching the folder field, because the refusal set a banner and not a folder
    // error, so the form was still valid.
    form->save();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(savedJobs().size(), 1);
}

TEST_F(JobFormModelTest, SaveEdit_StoredFolderGoneIsRefusedByTheStore)
{
    CronJob job = storedJob();
    job.workingDirectory = folder(u"old"_s);
    database->saveJob(job);
    QDir(*job.workingDirectory).removeRecursively();
    // Taken before the save, to show that a refused save leaves the stored row as it was.
    const QDateTime written = savedJobs().first().updatedAt;

    const auto form = editForm(job);
    // Filling the form doesn't check the folder, so the form counts as valid and the store is the
    // one that catches the missing folder.
    EXPECT_TRUE(form->isValid());
    form->save();
    EXPECT_EQ(form->errorMessage(),
              u"作業フォルダはホーム（~）または /tmp 配下の既存フォルダを指定してください。"_s);
    EXPECT_EQ(savedJobs().first().updatedAt, written);
}
