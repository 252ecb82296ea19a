/*
 * Writes the account and the events file beside a scan's recording. onScanStarted opens both,
 * onPassCompleted adds to them and onRecordingSaved finishes them. An outage is noted when the
 * link is lost, but written only by the next recorded pass, which supplies its end. What goes
 * wrong leaves through say as the problem signal.
 */
#include "RecordingEvidence.h"

#include "recordings/RecordingEvents.h"
#include "recordings/SidecarFiles.h"

#include <QFileInfo>
#include <QTimeZone>

namespace {

OutageCause outageCauseOf(LinkLoss loss)
{
    // There is no default, so a compiler that warns of unhandled enumerators points here when
    // LinkLoss grows.
    switch (loss) {
    case LinkLoss::NoReply: return OutageCause::NoReply;
    case LinkLoss::Closed: return OutageCause::Closed;
    case LinkLoss::DeviceGone: return OutageCause::DeviceGone;
    case LinkLoss::LoginRefused: return OutageCause::LoginRefused;
    }
    return OutageCause::NoReply;
}

}  // namespace

RecordingEvidence::RecordingEvidence(QString programVersion, QObject *parent)
    : QObject(parent), m_programVersion(std::move(programVersion))
{}

void RecordingEvidence::say(const QString &outcome)
{
    if (!outcome.isEmpty())
        emit problem(outcome);
}

void RecordingEvidence::onScanStarted(const ScanStart &start, const SiteDescription &site)
{
    // Dropped before the early return, so a scan that records nothing cannot add to the files of
    // the one before. A pending outage is kept and can still go into the new scan's events.
    m_account.reset();
    m_events.reset();
    if (start.workingPath.isEmpty())
        return;
    RecordingMeta meta;
    meta.recording = QFileInfo(start.workingPath).fileName();
    meta.programVersion = m_programVersion;
    meta.site = site;
    meta.device = start.device;
    meta.lineSpeed = start.lineSpeed;
    meta.lowTenths = start.lowTenths;
    meta.highTenths = start.highTenths;
    meta.groups = start.groupsMeasured;
    meta.attenuationDb = start.attenuationDb;
    // The zone the first pass is stamped in; the first pass itself says it again.
    const QDateTime local = start.startedAt.toLocalTime();
    meta.zones.push_back({1, local.toUTC(), QString::fromUtf8(local.timeZone().id()),
                          local.timeZoneAbbreviation(), local.offsetFromUtc()});
    const SidecarPaths sidecars = sidecarPaths(start.workingPath);
    m_account.emplace(sidecars.meta, meta);
    say(m_account->start());
    // Emptied before the appender is made on the same path.
    say(writeSidecarFile(sidecars.events, {}));
    m_events.emplace(sidecars.events);
}

void RecordingEvidence::onPassCompleted(const CompletedPass &pass)
{
    // Noted ahead of the return, so an unrecorded pass too counts as the last one before a loss.
    m_lastPassUtc = pass.startedAt.toUTC();
    if (!pass.recorded)
        return;
    if (m_account)
        say(m_account->notePass(pass.record.PassNumber, pass.startedAt));
    if (m_outage && m_events)
        writeOutage(pass);
}

void RecordingEvidence::writeOutage(const CompletedPass &nextPass)
{
    // Taken out as it is read, so an outage is written once, even if the append fails.
    const Outage outage = *std::exchange(m_outage, std::nullopt);
    OutageEvent event;
    // Without a reported return of the link, the start of the next pass stands for it.
    const QDateTime back = outage.backUtc.value_or(nextPass.startedAt.toUTC());
    event.time = back;
    event.utcOffsetSeconds = back.toLocalTime().offsetFromUtc();
    event.cause = outageCauseOf(outage.cause);
    event.lastPassUtc = outage.lastPassUtc;
    event.nextPassUtc = nextPass.startedAt.toUTC();
    event.nextPass = nextPass.record.PassNumber;
    const EventLineAppender::Outcome written = m_events->append(outageEventLine(event));
    say(written.problemToReport);
}

void RecordingEvidence::onRecordingSaved(const QString &path)
{
    m_events.reset();
    if (!m_account)
        return;
    // The account moves to the saved recording's name before it is completed there.
    m_account->setPath(sidecarPaths(path).meta);
    say(m_account->complete(path));
    m_account.reset();
}

// The last pass's time is copied now, since onPassCompleted overwrites m_lastPassUtc before it
// writes the outage.
void RecordingEvidence::onLinkLost(LinkLoss cause)
{
    // Only a loss after a pass interrupts the passes; a chain of losses is one outage, named for
    // the first.
    if (!m_outage && m_lastPassUtc)
        m_outage = Outage{cause, *m_lastPassUtc, std::nullopt};
}

void RecordingEvidence::onLinkRestored()
{
    // A later return replaces an earlier one: back at 10:00, lost again and back at 10:05 with no
    // pass recorded between, the event says 10:05.
    if (m_outage)
        m_outage->backUtc = QDateTime::currentDateTimeUtc();
}
