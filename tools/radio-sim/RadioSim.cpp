/*
 * Connects the radio protocol to a pseudo-terminal from within the event loop. Arriving bytes are
 * recorded and handed to the protocol, whose replies enter a queue with a due time; a timer sends
 * them whole or in pieces, and what the device cannot take waits in a buffer until there is room.
 * Vanishing drops the terminal with everything queued, and reappearing opens a new one for the
 * same protocol object. After a failure the queue is emptied and the notifiers and send timer
 * stop.
 */
#include "RadioSim.h"

#include "SystemError.h"

#include <array>
#include <cerrno>

#include <unistd.h>

namespace radiosim {

namespace {

constexpr std::size_t ReadSize = 4096;
// A start bit, eight data bits and a stop bit.
constexpr qint64 BitsPerByte = 10;
constexpr std::chrono::microseconds AwakeWait(400);
// The timing log is written in batches, so a fast exchange pays no file
// write per reply; a reader sees each line within this time.
constexpr int TimingFlushMs = 50;

// Printable ASCII as it is, the rest escaped, so a trace line stays one line.
QByteArray escapedForTrace(QByteArrayView bytes)
{
    QByteArray text;
    for (char byte : bytes) {
        switch (byte) {
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        case '\\': text += "\\\\"; break;
        default:
            // Where char is signed, bytes from 0x80 up are negative, so they fail this test and
            // are escaped. The cast to unsigned char then makes 0xff come out as "ff".
            if (byte >= 0x20 && byte < 0x7f)
                text += byte;
            else
                text +=
                    "\\x" + QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0');
        }
    }
    return text;
}

// Seconds of the monotonic clock with six decimals.
QByteArray monotonicSeconds(Clock::time_point when)
{
    using namespace std::chrono;
    const qint64 micro = duration_cast<microseconds>(when.time_since_epoch()).count();
    // The padding keeps the fraction six digits wide: 12 s and 345 µs give 12.000345, not 12.345.
    return QByteArray::number(micro / 1'000'000) + '.'
           + QByteArray::number(micro % 1'000'000).rightJustified(6, '0');
}

// How long a line of bitsPerSecond takes to carry bytes; nothing when its speed is unknown.
Clock::duration wireTime(qsizetype bytes, int bitsPerSecond)
{
    if (bitsPerSecond <= 0)
        return Clock::duration::zero();
    // Multiplying before dividing keeps the fraction of a second: 15 bytes at 9600 bit/s are 150
    // bits, or 15.625 ms.
    return std::chrono::nanoseconds(bytes * BitsPerByte * 1'000'000'000 / bitsPerSecond);
}

// A notifier may be the one whose signal is running; it goes once that is over.
void retire(std::unique_ptr<QSocketNotifier> &notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    // release() leaves the caller's pointer null, so retiring the same notifier again does
    // nothing.
    notifier.release()->deleteLater();
}

}  // namespace

RadioSim::RadioSim(const SimOptions &options, std::unique_ptr<PseudoTerminal> terminal)
    : m_options(options), m_protocol(options.behaviour, LevelModel(options.levels))
{
    m_reappearTimer.setSingleShot(true);
    m_timingFlush.setSingleShot(true);
    m_timingFlush.setInterval(TimingFlushMs);
    connect(&m_timingFlush, &QTimer::timeout, this, [this] { m_timing.flush(); });
    connect(&m_sendTimer, &MonotonicTimer::timeout, this, &RadioSim::sendDue);
    connect(&m_reappearTimer, &QTimer::timeout, this, &RadioSim::reappear);
    attach(std::move(terminal));
}

bool RadioSim::openRecordFiles(QString *error)
{
    if (!m_sendTimer.isValid()) {
        *error = systemError(QStringLiteral("cannot create a timer"));
        return false;
    }
    for (auto [file, path] :
         {std::pair{&m_log, m_options.logPath}, std::pair{&m_trace, m_options.tracePath},
          std::pair{&m_events, m_options.eventsPath}, std::pair{&m_timing, m_options.timingPath}}) {
        // A file without a path stays closed, which turns its record off: the writers test
        // isOpen() first.
        if (path.isEmpty())
            continue;
        file->setFileName(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            *error = QStringLiteral("cannot open %1: %2").arg(path, file->errorString());
            return false;
        }
    }
    return true;
}

void RadioSim::attach(std::unique_ptr<PseudoTerminal> terminal)
{
    m_terminal = std::move(terminal);
    m_readNotifier = std::make_unique<QSocketNotifier>(m_terminal->masterFd(), QSocketNotifier::Read);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_terminal->masterFd(), QSocketNotifier::Write);
    // A device with room counts as writable all the time, so an enabled notifier would fire at
    // every turn of the loop. flushWrites() enables it when room runs out.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &RadioSim::readAvailable);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &RadioSim::flushWrites);
}

void RadioSim::detach()
{
    // The notifiers are disabled before the terminal is released, so none goes on watching a
    // descriptor that has been closed.
    retire(m_readNotifier);
    retire(m_writeNotifier);
    m_sendTimer.stop();
    m_outgoing.clear();
    m_unwritten.clear();
    m_sentReplies.clear();
    m_vanishQueued = false;
    // The clock's zero point lies before any arrival, so the first reply on a new device waits for
    // no earlier one.
    m_lineFreeAt = {};
    m_terminal.reset();
}

void RadioSim::vanish()
{
    if (!m_terminal)
        return;
    detach();
    logEvent("vanish");
    if (m_options.reappearAfterMs)
        m_reappearTimer.start(*m_options.reappearAfterMs);
}

void RadioSim::reappear()
{
    if (m_terminal || m_failed)
        return;
    m_reappearTimer.stop();
    QString error;
    std::unique_ptr<PseudoTerminal> terminal = PseudoTerminal::open(m_options.linkPath, &error);
    if (!terminal) {
        fail(error);
        return;
    }
    attach(std::move(terminal));
    m_protocol.reappear();
    logEvent("reappear");
    emit deviceReady(m_terminal->devicePath());
}

void RadioSim::readAvailable()
{
    std::array<char, ReadSize> buffer;
    // The loop reads until nothing is left, so the master has to be non-blocking. Both conditions
    // are tested on each round because queue() can send at once and end in a vanish or a failure.
    while (m_terminal && !m_failed) {
        const ssize_t count = ::read(m_terminal->masterFd(), buffer.data(), buffer.size());
        if (count > 0) {
            const Clock::time_point arrival = Clock::now();
            const QByteArrayView bytes(buffer.data(), count);
            record(bytes);
            queue(m_protocol.receive(bytes), arrival);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            fail(systemError(QStringLiteral("reading the pseudo-terminal failed")));
            return;
        }
    }
}

void RadioSim::record(QByteArrayView bytes)
{
    if (m_log.isOpen()) {
        m_log.write(bytes.data(), bytes.size());
        m_log.flush();
    }
    if (m_trace.isOpen()) {
        m_trace.write(QByteArray::number(m_terminal->lineSpeed()) + ' ' + escapedForTrace(bytes) + '\n');
        m_trace.flush();
    }
}

void RadioSim::logEvent(QByteArrayView kind)
{
    if (!m_events.isOpen())
        return;
    m_events.write(monotonicSeconds(Clock::now()) + ' ' + kind.toByteArray() + '\n');
    m_events.flush();
}

void RadioSim::logTimings(Clock::time_point written)
{
    if (!m_timing.isOpen()) {
        // Cleared without a log too, or the list would grow with each reading.
        m_sentReplies.clear();
        return;
    }
    for (const ReplyTiming &reply : m_sentReplies)
        m_timing.write(QByteArray::number(reply.readingRequest) + ' ' + monotonicSeconds(reply.arrival) + ' '
                       + monotonicSeconds(written) + ' ' + QByteArray::number(reply.requestBytes) + ' '
                       + QByteArray::number(reply.replyBytes) + '\n');
    m_sentReplies.clear();
    // Restarting a running timer would push the flush back with each reply of a steady exchange.
    if (!m_timingFlush.isActive())
        m_timingFlush.start();
}

// A reply leaves once the radio has heard its request, waited its latency and,
// on a paced line, once the line would have carried request and reply; replies
// follow one another as on one wire.
void RadioSim::queue(RadioOutput output, Clock::time_point arrival)
{
    for (const QByteArray &fault : output.faults)
        logEvent(fault);
    // Without lineRate the rate is 0 and replies are not paced. A positive lineRate is used as
    // given; any other value means the speed currently set on the device.
    const int rate =
        m_options.lineRate ? (*m_options.lineRate > 0 ? *m_options.lineRate : m_terminal->lineSpeed()) : 0;
    const std::chrono::milliseconds latency(m_options.latencyMs);
    const std::chrono::milliseconds chunkDelay(m_options.chunkDelayMs);
    for (Reply &reply : output.replies) {
        const qsizetype pieceBytes = reply.split ? 1 : m_options.chunkBytes;
        const qsizetype pieces = pieceBytes > 0 ? (reply.bytes.size() + pieceBytes - 1) / pieceBytes : 1;
        const std::chrono::milliseconds readingLatency(reply.readingRequest > 0 ? m_options.readingLatencyMs
                                                                                : 0);
        const Clock::time_point start =
            std::max(arrival + wireTime(reply.requestBytes, rate), m_lineFreeAt) + latency + readingLatency;
        // With 15 request bytes, 30 reply bytes, 9600 bit/s and 5 ms of latency on an idle line,
        // start is 20.625 ms after arrival and due 51.875 ms after it.
        const Clock::time_point due = start + wireTime(reply.bytes.size(), rate);
        // due is when the first piece leaves. 30 bytes in pieces of 8 make 4 pieces, so with a
        // chunk delay of 10 ms the line stays taken for another 30 ms.
        m_lineFreeAt = due + chunkDelay * (pieces - 1);
        const qsizetype replyBytes = reply.bytes.size();
        m_outgoing.push_back(Outgoing{std::move(reply.bytes),
                                      due,
                                      pieceBytes,
                                      {reply.readingRequest, arrival, reply.requestBytes, replyBytes}});
    }
    // A later output cannot cancel a vanish already queued. sendDue() runs even without new
    // replies, so with an empty queue the vanish happens at once.
    m_vanishQueued = m_vanishQueued || output.vanish;
    sendDue();
}

void RadioSim::sendDue()
{
    while (!m_outgoing.empty()) {
        Outgoing &next = m_outgoing.front();
        if (!waitUntilDue(next.due))
            return;
        const qsizetype size =
            next.pieceBytes > 0 ? std::min(next.pieceBytes, next.bytes.size()) : next.bytes.size();
        // The piece is copied and the queue updated before write(), which may fail and clear the
        // queue; next must not be used after that call.
        const QByteArray piece = next.bytes.first(size);
        next.bytes.remove(0, size);
        const bool more = !next.bytes.isEmpty();
        if (more) {
            // Counted from the planned time rather than from now, so late wake-ups do not add up
            // over the pieces.
            next.due += std::chrono::milliseconds(m_options.chunkDelayMs);
        } else {
            // Noted with the last piece and before it is written, because flushWrites() logs the
            // list once the bytes are out.
            if (next.timing.readingRequest > 0)
                m_sentReplies.push_back(next.timing);
            m_outgoing.pop_front();
        }
        write(piece);
        if (m_failed)
            return;
        if (more) {
            // Back to the event loop between pieces, so each can arrive on its own.
            armSendTimer(m_outgoing.front().due);
            return;
        }
    }
    // Replies queued ahead of the vanish have left the queue by now. A direct call of vanish()
    // does not emit vanished().
    if (m_vanishQueued) {
        vanish();
        if (!m_options.reappearAfterMs)
            emit vanished();
    }
}

// Whether due has come; otherwise the timer is set. A paced line waits out the
// last stretch awake, because waking from the event loop takes longer than
// the accuracy its timing needs.
bool RadioSim::waitUntilDue(Clock::time_point due)
{
    Clock::time_point now = Clock::now();
    if (m_options.lineRate && due > now && due - now <= AwakeWait) {
        while (now < due)
            now = Clock::now();
    }
    if (due <= now)
        return true;
    armSendTimer(due);
    return false;
}

void RadioSim::armSendTimer(Clock::time_point due)
{
    // Waking early leaves the last stretch to waitUntilDue(): a paced reply due at 10.0000 s sets
    // the timer for 9.9996 s.
    m_sendTimer.startAt(m_options.lineRate ? due - AwakeWait : due);
}

void RadioSim::write(QByteArrayView bytes)
{
    // New bytes go behind those still waiting for room, which keeps the replies in order.
    m_unwritten.append(bytes);
    flushWrites();
}

void RadioSim::flushWrites()
{
    while (!m_unwritten.isEmpty()) {
        const ssize_t count = ::write(m_terminal->masterFd(), m_unwritten.constData(), m_unwritten.size());
        if (count > 0) {
            m_unwritten.remove(0, count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Nobody reads the device just now; go on once it has room again.
            m_writeNotifier->setEnabled(true);
            return;
        } else {
            fail(systemError(QStringLiteral("writing the pseudo-terminal failed")));
            return;
        }
    }
    m_writeNotifier->setEnabled(false);
    // The time logged is when the device took the last waiting byte, so replies that were held up
    // together share it.
    if (!m_sentReplies.empty())
        logTimings(Clock::now());
}

void RadioSim::fail(const QString &message)
{
    // Nothing in this class clears the flag again, and reappear() refuses to run once it is set.
    // The terminal itself stays open, and the signal goes out last, when sending and reading have
    // stopped.
    m_failed = true;
    retire(m_readNotifier);
    retire(m_writeNotifier);
    m_sendTimer.stop();
    m_reappearTimer.stop();
    m_outgoing.clear();
    m_sentReplies.clear();
    emit failed(message);
}

}  // namespace radiosim
