/*
 * Steps through the band, asking the radio for one reading at a time. requestNextReading passes
 * over steps that are not wanted, sends a request for the next one that is and starts the reply
 * watchdog; receive cuts the incoming bytes into replies, and handleReply matches each to
 * m_outstandingStep before asking for the next. The scan ends through stop(), called from outside
 * or when the radio closes, a reply stays away or no step can be measured.
 */
#include "ReadingCycle.h"

#include "RadioTransport.h"
#include "WireFormat.h"
#include "model/Bands.h"
#include "model/Options.h"
#include "model/PassLevels.h"
#include "platform/ProgramTime.h"

#include <QTimer>

ReadingCycle::ReadingCycle(RadioTransport &transport, const Options &options, const ProgramTime &time,
                           QObject *parent)
    : QObject(parent), m_transport(transport), m_options(options),
      m_replyWatchdog(time.createTimer(this, QStringLiteral("tmrRSSI"), ReplyTimeoutMs))
{
    m_replyWatchdog->setSingleShot(true);
    connect(m_replyWatchdog, &QTimer::timeout, this, &ReadingCycle::onReplyWatchdogTimeout);
}

void ReadingCycle::start()
{
    // A reply left from before the scan (as after every Stop and Start)
    // would otherwise land in the first pass.
    m_buffer.clear();
    m_scanFreqTenths = 0;
    m_outstandingStep.reset();
    m_unmeasuredSteps = 0;
    m_running = true;
    requestNextReading();
}

// Emits nothing, so callers inside the class send their own signal afterwards. Buffered bytes stay
// until start() clears them.
void ReadingCycle::stop()
{
    m_running = false;
    m_outstandingStep.reset();
    m_replyWatchdog->stop();
}

uint8_t ReadingCycle::skipCode(int tenths) const
{
    // Limits are checked before the selection, so a band out of reach gets OutsideLimits even if
    // it is also switched off. 0 means the step is to be measured.
    const StepBand band = bandOfStep(tenths);
    if (!bandReachable(band, m_options.freqLowTenths(), m_options.freqHighTenths()))
        return PassLevels::OutsideLimits;
    const bool selected = band.kind == StepBand::LowBand ? m_options.lowBandSelected(band.index)
                                                         : m_options.groupSelected(band.index);
    return selected ? 0 : PassLevels::GroupOff;
}

void ReadingCycle::requestNextReading()
{
    while (m_running) {
        // 0 stands for a scan that has not asked yet, so the first step raises firstRequest and
        // not passWrapped.
        if (m_scanFreqTenths == 0) {
            m_scanFreqTenths = Band::FirstTenths;
            emit firstRequest();
        } else {
            m_scanFreqTenths += Band::StepTenths;
            if (m_scanFreqTenths > Band::LastTenths) {
                m_scanFreqTenths = Band::FirstTenths;
                emit passWrapped();
                // The pass may have ended the scan.
                if (!m_running)
                    return;
            }
        }

        const int step = channelIndexOf(m_scanFreqTenths);
        const uint8_t code = skipCode(m_scanFreqTenths);
        if (code == 0) {
            m_unmeasuredSteps = 0;
            m_outstandingStep = step;
            // The result is not looked at: a request that never went out gets no reply, and the
            // watchdog then ends the scan.
            m_transport.output(WireFormat::readingRequest(m_scanFreqTenths));
            m_replyWatchdog->start();
            return;
        }
        const bool insideLimits =
            m_options.freqLowTenths() <= m_scanFreqTenths && m_scanFreqTenths <= m_options.freqHighTenths();
        emit stepSkipped(step, code, insideLimits);
        // A full pass of skipped steps in a row means nothing is left to measure; without this
        // stop the loop would never return to the event loop.
        if (++m_unmeasuredSteps >= Band::StepCount) {
            stop();
            emit nothingMeasurable();
            return;
        }
    }
}

void ReadingCycle::receive(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    if (!m_running) {
        if (m_buffer.containsClosed()) {
            m_buffer.clear();
            emit closedWhileIdle();
        }
        return;
    }

    emit linkAnswered();
    // One receive event may bring several replies; each is taken now, for
    // no further event may come for the ones left behind.
    while (m_running) {
        const std::optional<QByteArray> reply = m_buffer.takeReply();
        if (!reply)
            break;
        handleReply(*reply);
    }
    // Looked for only after the complete replies are taken, so readings that came ahead of
    // "CLOSED" still count.
    if (m_running && m_buffer.containsClosed()) {
        m_buffer.clear();
        stop();
        emit radioClosed();
    }
}

void ReadingCycle::handleReply(const QByteArray &reply)
{
    if (!m_running || !m_outstandingStep)
        return;
    const WireFormat::ReplyFields fields = WireFormat::parseReply(reply);
    // A reply whose frequency cannot be read is taken as the answer to the current step and
    // reported as unusable. One that names step 11 while 12 is asked is dropped, and the watchdog
    // keeps running for 12.
    const std::optional<int> echoed = fields.mhz ? WireFormat::stepOfFrequency(*fields.mhz) : std::nullopt;
    // A late reply for another step answers nothing that is asked now.
    if (echoed && *echoed != *m_outstandingStep)
        return;

    m_replyWatchdog->stop();
    const int step = *m_outstandingStep;
    m_outstandingStep.reset();
    if (echoed && fields.levelDbm)
        emit readingArrived(step, *fields.levelDbm);
    else
        emit readingUnusable(step);
    // If a listener stopped the scan on the reading, this sends nothing, as the loop checks
    // m_running first.
    requestNextReading();
    emit replyHandled();
}

// The watchdog only ends the scan; it never moves the cycle on.
void ReadingCycle::onReplyWatchdogTimeout()
{
    if (!m_running)
        return;
    // Stopped before the signal, so a listener finds the cycle at rest and may start it again.
    stop();
    emit replyMissing();
}
