/*
 * Turns the analyzer's settings into key and text pairs for one profile section and back. Reading
 * starts from a default-built AnalyzerSettings and overwrites a field only when its text parses as
 * a whole number in that field's range, so a damaged entry costs one setting, or one linked group,
 * and not the rest. Writing and reading share the key names and units, and a key changed on one
 * side must be changed on the other. The two conversions know nothing of Profile; the load and
 * store functions at the end bind them to it.
 */
#include "analyzer/AnalyzerSettings.h"

#include "analyzer/TraceModes.h"
#include "settings/Profile.h"

#include <cmath>

namespace {

// The band's ends come in tenths of a MHz and a tenth is 100 kHz, so 9022 becomes 902200.
constexpr int BandStartKHz = Band::FirstTenths * 100, BandStopKHz = Band::LastTenths * 100;

// Takes the 0-based index used in the code and makes the 1-based key of the profile: index 0 with
// "Step" gives "Marker1Step".
QString markerKey(int index, const char *what)
{
    return QStringLiteral("Marker%1%2").arg(index + 1).arg(QLatin1String(what));
}

// Rounds instead of cutting off, because a product such as 902.3 * 1000 may come out a hair under
// the whole number, and a plain cast would then store 1 kHz less.
int kHz(double mhz)
{
    return int(std::lround(mhz * 1000.0));
}

QString number(qint64 value)
{
    return QString::number(value);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

std::optional<int> wholeNumber(const QString &text, int minimum, int maximum)
{
    const QString trimmed = text.trimmed();
    // Eleven characters are enough for the longest int, -2147483648, and keep the number well
    // inside the 64 bits it is parsed into.
    if (trimmed.isEmpty() || trimmed.size() > 11)
        return std::nullopt;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        // Compared with the ASCII digits, since QChar::isDigit would also take digits of other
        // scripts. A minus passes only in first place; a lone "-" gets through this loop and is
        // turned down by toLongLong below.
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(i == 0 && c == QLatin1Char('-')))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // The limits are tested on the 64-bit value, before it is narrowed: 99999999999 is refused
    // here and cannot wrap into a plausible int.
    if (!ok || value < minimum || value > maximum)
        return std::nullopt;
    return int(value);
}

AnalyzerSettings readAnalyzerSettings(const ProfileReader &read)
{
    AnalyzerSettings settings;
    auto value = [&](const QString &key, int minimum, int maximum) {
        return wholeNumber(read(key), minimum, maximum);
    };
    // Touches the target only for 0 or 1; "2" or "yes" leaves it as it was.
    auto readFlag = [&](const QString &key, bool &target) {
        if (const auto v = value(key, 0, 1))
            target = *v == 1;
    };

    readFlag(QStringLiteral("Open"), settings.open);
    const auto left = value(QStringLiteral("Left"), 0, AnalyzerSettings::MaxExtent);
    const auto top = value(QStringLiteral("Top"), 0, AnalyzerSettings::MaxExtent);
    const auto width =
        value(QStringLiteral("Width"), AnalyzerSettings::MinWidth, AnalyzerSettings::MaxExtent);
    const auto height =
        value(QStringLiteral("Height"), AnalyzerSettings::MinHeight, AnalyzerSettings::MaxExtent);
    // All four or none: with Left unreadable and the other three good, the geometry stays null, so
    // stored and default edges are not mixed in one rectangle.
    if (left && top && width && height)
        settings.geometry = QRect(*left, *top, *width, *height);

    const auto start = value(QStringLiteral("StartKHz"), BandStartKHz, BandStopKHz);
    const auto stop = value(QStringLiteral("StopKHz"), BandStartKHz, BandStopKHz);
    // The ends are taken as a pair. A reversed pair gives a negative difference and fails the same
    // test as a span that is too narrow, and the default view stays.
    if (start && stop && *stop - *start >= kHz(FrequencyView::MinSpanMHz))
        settings.view = FrequencyView::clamped(*start / 1000.0, *stop / 1000.0);

    readFlag(QStringLiteral("ShowLast"), settings.traces.last);
    readFlag(QStringLiteral("ShowPeak"), settings.traces.peak);
    readFlag(QStringLiteral("ShowAverage"), settings.traces.average);
    readFlag(QStringLiteral("ShowMin"), settings.traces.min);
    readFlag(QStringLiteral("PeakTrace"), settings.peaksOfPeakTrace);
    if (const auto threshold = value(QStringLiteral("Threshold"), -199, -1))
        settings.thresholdDbm = *threshold;

    for (int i = 0; i < Markers::Count; ++i) {
        Marker &marker = settings.markers.marker[size_t(i)];
        const auto step = value(markerKey(i, "Step"), 0, Band::StepCount - 1);
        // An off marker is stored as step -1, which is below the minimum and so gives nullopt. Its
        // other keys are then not read and the marker keeps its defaults.
        if (!step)
            continue;
        marker.on = true;
        marker.step = *step;
        // The range 0-2 is what makes the cast to the enum valid; a new tracking mode needs a
        // higher maximum here.
        if (const auto tracking = value(markerKey(i, "Track"), 0, 2))
            marker.tracking = MarkerTracking(*tracking);
        // The first marker has no Delta key, neither here nor in the writer.
        if (i > 0)
            readFlag(markerKey(i, "Delta"), marker.delta);
        readFlag(markerKey(i, "Noise"), marker.noise);
    }
    // Stored 1-based like the marker keys and held 0-based, so 1 in the profile selects index 0.
    if (const auto selected = value(QStringLiteral("SelectedMarker"), 1, Markers::Count))
        settings.markers.selected = *selected - 1;

    if (const auto axis = value(QStringLiteral("LevelAxis"), 0, 2))
        settings.levelAxis = LevelAxisMode(*axis);
    const auto levelTop = value(QStringLiteral("LevelTop"), -299, 99);
    const auto levelBottom = value(QStringLiteral("LevelBottom"), -299, 99);
    // Top and bottom are accepted together and only in order: -60 over -60 is refused, and both
    // keep their defaults.
    if (levelTop && levelBottom && *levelTop > *levelBottom) {
        settings.levelTopDbm = *levelTop;
        settings.levelBottomDbm = *levelBottom;
    }
    if (const auto offset = value(QStringLiteral("LevelOffset"), -AnalyzerSettings::MaxOffsetTenths,
                                  AnalyzerSettings::MaxOffsetTenths))
        settings.levelOffsetTenths = *offset;
    readFlag(QStringLiteral("WaterfallAuto"), settings.waterfallAuto);
    const auto strongest = value(QStringLiteral("WaterfallStrongest"), -299, 99);
    const auto weakest = value(QStringLiteral("WaterfallWeakest"), -299, 99);
    if (strongest && weakest && *strongest > *weakest) {
        settings.waterfallStrongestDbm = *strongest;
        settings.waterfallWeakestDbm = *weakest;
    }
    if (const auto minutes =
            value(QStringLiteral("WaterfallMinutes"), 0, AnalyzerSettings::MaxWaterfallMinutes))
        settings.waterfallMinutes = *minutes;
    if (const auto above = value(QStringLiteral("PeakAboveFloor"), 0, 199))
        settings.peakAboveFloorDb = *above;
    if (const auto prominence = value(QStringLiteral("PeakProminence"), 0, 199))
        settings.peakProminenceDb = *prominence;
    if (const auto decay = value(QStringLiteral("PeakDecay"), 0, AnalyzerSettings::MaxDecayTenths))
        settings.peakDecayTenths = *decay;
    if (const auto mode = value(QStringLiteral("AverageMode"), 0, 2))
        settings.averageMode = *mode;
    if (const auto passes = value(QStringLiteral("AveragePasses"), 1, AverageMode::MaxPasses))
        settings.averagePasses = *passes;
    if (const auto change = value(QStringLiteral("ChangeThreshold"), 1, 199))
        settings.changeThresholdDb = *change;
    // A loose upper limit, since the number of tabs is not known here;
    // AnalyzerWindow::applySettings clamps the index to the tabs it has.
    if (const auto tab = value(QStringLiteral("Tab"), 0, 99))
        settings.tab = *tab;
    return settings;
}

ProfileValues analyzerProfileValues(const AnalyzerSettings &settings)
{
    ProfileValues values;
    values.append({QStringLiteral("Open"), flag(settings.open)});
    // Without a geometry the four keys are left out of the list altogether, and no zero-sized
    // rectangle is written.
    if (!settings.geometry.isNull()) {
        values.append({QStringLiteral("Left"), number(settings.geometry.x())});
        values.append({QStringLiteral("Top"), number(settings.geometry.y())});
        values.append({QStringLiteral("Width"), number(settings.geometry.width())});
        values.append({QStringLiteral("Height"), number(settings.geometry.height())});
    }
    values.append({QStringLiteral("StartKHz"), number(kHz(settings.view.startMHz))});
    values.append({QStringLiteral("StopKHz"), number(kHz(settings.view.stopMHz))});
    values.append({QStringLiteral("ShowLast"), flag(settings.traces.last)});
    values.append({QStringLiteral("ShowPeak"), flag(settings.traces.peak)});
    values.append({QStringLiteral("ShowAverage"), flag(settings.traces.average)});
    values.append({QStringLiteral("ShowMin"), flag(settings.traces.min)});
    values.append({QStringLiteral("PeakTrace"), flag(settings.peaksOfPeakTrace)});
    values.append({QStringLiteral("Threshold"), number(settings.thresholdDbm)});
    for (int i = 0; i < Markers::Count; ++i) {
        const Marker &marker = settings.markers.marker[size_t(i)];
        // Being off has no key of its own: it is written as step -1, and the step the marker had
        // is not kept.
        values.append({markerKey(i, "Step"), number(marker.on ? marker.step : -1)});
        values.append({markerKey(i, "Track"), number(int(marker.tracking))});
        if (i > 0)
            values.append({markerKey(i, "Delta"), flag(marker.delta)});
        values.append({markerKey(i, "Noise"), flag(marker.noise)});
    }
    values.append({QStringLiteral("SelectedMarker"), number(settings.markers.selected + 1)});
    values.append({QStringLiteral("LevelAxis"), number(int(settings.levelAxis))});
    values.append({QStringLiteral("LevelTop"), number(settings.levelTopDbm)});
    values.append({QStringLiteral("LevelBottom"), number(settings.levelBottomDbm)});
    values.append({QStringLiteral("LevelOffset"), number(settings.levelOffsetTenths)});
    values.append({QStringLiteral("WaterfallAuto"), flag(settings.waterfallAuto)});
    values.append({QStringLiteral("WaterfallStrongest"), number(settings.waterfallStrongestDbm)});
    values.append({QStringLiteral("WaterfallWeakest"), number(settings.waterfallWeakestDbm)});
    values.append({QStringLiteral("WaterfallMinutes"), number(settings.waterfallMinutes)});
    values.append({QStringLiteral("PeakAboveFloor"), number(settings.peakAboveFloorDb)});
    values.append({QStringLiteral("PeakProminence"), number(settings.peakProminenceDb)});
    values.append({QStringLiteral("PeakDecay"), number(settings.peakDecayTenths)});
    values.append({QStringLiteral("AverageMode"), number(settings.averageMode)});
    values.append({QStringLiteral("AveragePasses"), number(settings.averagePasses)});
    values.append({QStringLiteral("ChangeThreshold"), number(settings.changeThresholdDb)});
    values.append({QStringLiteral("Tab"), number(settings.tab)});
    return values;
}

AnalyzerSettings loadAnalyzerSettings(const Profile &profile)
{
    // The lambda borrows the profile by reference, which holds because the reader is called only
    // before readAnalyzerSettings returns.
    return readAnalyzerSettings(
        [&profile](const QString &key) { return profile.readProfileValue(AnalyzerSection, key); });
}

void storeAnalyzerSettings(const Profile &profile, const AnalyzerSettings &settings)
{
    profile.writeProfileValues(AnalyzerSection, analyzerProfileValues(settings));
}
