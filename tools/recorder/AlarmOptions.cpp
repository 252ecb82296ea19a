/*
 * Settles the alarm settings from the profile and the command line, then loads the limit mask they
 * name. profileAlarms reads the profile's keys and stops at the first unusable one; alarmOptions
 * lays the command line over them, checks that a mask is there for what was asked, and reads the
 * mask file. The result is complete or absent, and an absent one without an error text means that
 * alarms are off.
 */
#include "AlarmOptions.h"

#include "alarms/MaskFile.h"
#include "settings/Profile.h"
#include "settings/SettingsCatalogue.h"

#include <QProcess>

namespace {

// What the profile's [Recorder] sets: its keys' values, or why one is unusable.
struct ProfileAlarms {
    std::optional<QString> maskPath;
    RuleValues ruleValues;
    std::optional<QStringList> hook;
    QString problem;
};

ProfileAlarms profileAlarms(const QString &profilePath)
{
    Profile profile(profilePath);
    profile.setReadOnly(true);
    // A key that is absent gives nothing, while one that is present but blank gives an empty
    // string. The two must stay apart, because a blank Mask is an error and an absent one is not.
    const auto value = [&](const QString &key) -> std::optional<QString> {
        const QString text = profile.readWholeProfileValue(ProfileKeys::RecorderSection, key);
        return text == Profile::NotSet ? std::nullopt : std::optional(text.trimmed());
    };
    ProfileAlarms alarms;
    // Returns a copy of alarms with the problem filled in. Values read so far come along, so the
    // caller has to test problem before using them.
    const auto refuse = [&](const QString &key, const QString &problem) {
        alarms.problem = QStringLiteral("%1 of [%2] in %3: %4")
                             .arg(key, ProfileKeys::RecorderSection, profilePath, problem);
        return alarms;
    };
    alarms.maskPath = value(ProfileKeys::Mask);
    if (alarms.maskPath && alarms.maskPath->isEmpty())
        return refuse(ProfileKeys::Mask, QStringLiteral("no file is named"));
    for (const AlarmRule::Key key :
         {AlarmRule::Key::K, AlarmRule::Key::M, AlarmRule::Key::C, AlarmRule::Key::H}) {
        const QString name = ProfileKeys::maskRuleKey(ruleKeyLetter(key));
        const std::optional<QString> text = value(name);
        if (!text)
            continue;
        QString problem;
        const std::optional<double> number = ruleValueOf(key, *text, &problem);
        if (!number)
            return refuse(name, problem);
        alarms.ruleValues.emplace_back(key, *number);
    }
    // Split as a command line is, quotes keeping spaces, but never run through a shell.
    if (const std::optional<QString> hook = value(ProfileKeys::OnAlarm)) {
        alarms.hook = QProcess::splitCommand(*hook);
        if (alarms.hook->isEmpty())
            return refuse(ProfileKeys::OnAlarm, QStringLiteral("no program is named"));
    }
    return alarms;
}

}  // namespace

std::optional<AlarmOptions> alarmOptions(const RecorderArguments &arguments, QString *error)
{
    ProfileAlarms alarms;
    if (arguments.profilePath) {
        alarms = profileAlarms(*arguments.profilePath);
        // This comes before the command line is looked at, so an unusable key refuses the settings
        // even where an option would have replaced it.
        if (!alarms.problem.isEmpty()) {
            *error = alarms.problem;
            return std::nullopt;
        }
    }
    if (arguments.maskPath)
        alarms.maskPath = arguments.maskPath;
    QString givenAs = QStringLiteral("the --mask options given");
    // Rule values present at this point come from a profile, so profilePath is certain to be set
    // where it is dereferenced below.
    if (!alarms.ruleValues.empty())
        givenAs =
            QStringLiteral("%1the keys of [%2] in %3")
                .arg(arguments.ruleValues.empty() ? QString() : QStringLiteral("the --mask options and "),
                     ProfileKeys::RecorderSection, *arguments.profilePath);
    // The options' values go after the profile's: MaskK = 2 with --mask-k 3 gives a list holding K
    // twice, first 2, then 3. That order is all that tells an option from a key in the list.
    alarms.ruleValues.insert(alarms.ruleValues.end(), arguments.ruleValues.begin(),
                             arguments.ruleValues.end());
    if (arguments.alarmHook)
        alarms.hook = arguments.alarmHook;
    // Options that need a mask are an error without one. The same settings in the profile alone
    // are passed over quietly, and alarms stay off.
    if (!alarms.maskPath) {
        if (!arguments.ruleValues.empty())
            *error = QStringLiteral("the options --mask-k, --mask-m, --mask-c and --mask-h need --mask FILE");
        else if (arguments.alarmHook)
            *error = QStringLiteral("--on-alarm needs --mask FILE: without a mask no alarm is raised");
        return std::nullopt;
    }
    const MaskFileResult read = readLimitMaskFile(*alarms.maskPath, alarms.ruleValues, givenAs);
    if (!read.mask) {
        *error = read.error.text();
        return std::nullopt;
    }
    return AlarmOptions{*alarms.maskPath, *read.mask, alarms.hook.value_or(QStringList())};
}
