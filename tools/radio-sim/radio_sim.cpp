/*
 * Connects the radio protocol to the pseudo-terminal inside the Qt event loop. Bytes read are
 * recorded, given to the protocol, and its replies queued; pieceTimer_ paces them one at a time,
 * first by the latency and then by the delay between pieces. Pieces pass through unwritten_, which
 * holds what the terminal cannot take yet. A vanish waits until the queued replies have been
 * handed over, then closes the terminal.
 */
#include "radio_sim.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace radiosim {

namespace {

constexpr std::size_t kReadSize = 4096;

QString systemError(const QString &what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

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
            // Where char is signed, bytes from 0x80 up are negative and fail the first test; where
            // it is unsigned, they fail the second. The cast below makes such a byte two hex
            // digits, 0xff becoming \xff, and not a negative number.
            if (byte >= 0x20 && byte < 0x7f)
                text += byte;
            else
                text += "\\x" + QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0');
        }
    }
    return text;
}

} // namespace

// The notifiers are built from the terminal's descriptor, so terminal_ has to stay declared before
// them in the class.
RadioSim::RadioSim(const SimOptions &options, std::unique_ptr<PseudoTerminal> terminal)
    : options_(options),
      terminal_(std::move(terminal)),
      protocol_(options.behaviour, LevelModel(options.levels)),
      readNotifier_(terminal_->masterFd(), QSocketNotifier::Read),
      writeNotifier_(terminal_->masterFd(), QSocketNotifier::Write)
{
    // A terminal with room is writable nearly all the time, so this notifier would fire without
    // pause. It is on only while unwritten_ waits for room.
    writeNotifier_.setEnabled(false);
    pieceTimer_.setSingleShot(true);
    connect(&readNotifier_, &QSocketNotifier::activated, this, &RadioSim::readAvailable);
    connect(&writeNotifier_, &QSocketNotifier::activated, this, &RadioSim::flushWrites);
    connect(&pieceTimer_, &QTimer::timeout, this, &RadioSim::sendNextPiece);
}

bool RadioSim::openRecordFiles(QString *error)
{
    // Files are opened for appending, so earlier runs' records stay. An empty path means that file
    // was not asked for, and record() skips it because it is not open.
    for (auto [file, path] : {std::pair{&log_, options_.logPath}, std::pair{&trace_, options_.tracePath}}) {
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

void RadioSim::readAvailable()
{
    std::array<char, kReadSize> buffer;
    // Reads until the terminal has nothing more. This relies on a non-blocking descriptor, where
    // EAGAIN is the ordinary way out; a blocking one would hold up the event loop.
    for (;;) {
        const ssize_t count = ::read(terminal_->masterFd(), buffer.data(), buffer.size());
        if (count > 0) {
            const QByteArrayView bytes(buffer.data(), count);
            record(bytes);
            queue(protocol_.receive(bytes));
            // queue() may have closed the terminal, when the radio vanishes with no reply pending.
            if (terminal_->masterFd() < 0)
                return;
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
    if (log_.isOpen()) {
        log_.write(bytes.data(), bytes.size());
        log_.flush();
    }
    if (trace_.isOpen()) {
        // The log holds the bare bytes; a trace line puts the line speed at the time of reading in
        // front of them.
        trace_.write(QByteArray::number(terminal_->lineSpeed()) + ' ' + escapedForTrace(bytes) + '\n');
        trace_.flush();
    }
}

void RadioSim::queue(RadioOutput output)
{
    for (QByteArray &reply : output.replies)
        replies_.push_back(std::move(reply));
    vanishQueued_ = vanishQueued_ || output.vanish;
    // While a reply is under way, sendNextPiece() starts the next one itself; starting it here
    // would overwrite currentReply_.
    if (!replyInProgress_)
        startNextReply();
}

void RadioSim::startNextReply()
{
    if (replies_.empty()) {
        if (vanishQueued_) {
            readNotifier_.setEnabled(false);
            writeNotifier_.setEnabled(false);
            pieceTimer_.stop();
            terminal_->close();
            emit vanished();
        }
        return;
    }
    replyInProgress_ = true;
    currentReply_ = std::move(replies_.front());
    replies_.pop_front();
    // The latency applies to each reply anew, counted from the end of the one before when several
    // are queued.
    pieceTimer_.start(options_.latencyMs);
}

void RadioSim::sendNextPiece()
{
    // With chunkBytes 4, a reply of 11 bytes goes out as 4, 4 and 3.
    const qsizetype size = options_.chunkBytes > 0 ? std::min<qsizetype>(options_.chunkBytes, currentReply_.size())
                                                   : currentReply_.size();
    write(QByteArrayView(currentReply_).first(size));
    currentReply_.remove(0, size);
    if (!currentReply_.isEmpty()) {
        pieceTimer_.start(options_.chunkDelayMs);
        return;
    }
    replyInProgress_ = false;
    startNextReply();
}

void RadioSim::write(QByteArrayView bytes)
{
    // New bytes go behind those still waiting, which keeps the order when the terminal was full.
    unwritten_.append(bytes);
    flushWrites();
}

void RadioSim::flushWrites()
{
    while (!unwritten_.isEmpty()) {
        const ssize_t count = ::write(terminal_->masterFd(), unwritten_.constData(), unwritten_.size());
        if (count > 0) {
            // The terminal may take just part of the bytes; the rest is tried again at once, until
            // it is gone or EAGAIN comes.
            unwritten_.remove(0, count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Nobody reads the device just now; go on once it has room again.
            writeNotifier_.setEnabled(true);
            return;
        } else {
            fail(systemError(QStringLiteral("writing the pseudo-terminal failed")));
            return;
        }
    }
    writeNotifier_.setEnabled(false);
}

void RadioSim::fail(const QString &message)
{
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    pieceTimer_.stop();
    emit failed(message);
}

} // namespace radiosim
