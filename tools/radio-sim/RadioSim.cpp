#include "RadioSim.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace radiosim {

namespace {

constexpr std::size_t ReadSize = 4096;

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
            if (byte >= 0x20 && byte < 0x7f)
                text += byte;
            else
                text +=
                    "\\x" + QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0');
        }
    }
    return text;
}

}  // namespace

RadioSim::RadioSim(const SimOptions &options, std::unique_ptr<PseudoTerminal> terminal)
    : m_options(options), m_terminal(std::move(terminal)),
      m_protocol(options.behaviour, LevelModel(options.levels)),
      m_readNotifier(m_terminal->masterFd(), QSocketNotifier::Read),
      m_writeNotifier(m_terminal->masterFd(), QSocketNotifier::Write)
{
    m_writeNotifier.setEnabled(false);
    m_pieceTimer.setSingleShot(true);
    connect(&m_readNotifier, &QSocketNotifier::activated, this, &RadioSim::readAvailable);
    connect(&m_writeNotifier, &QSocketNotifier::activated, this, &RadioSim::flushWrites);
    connect(&m_pieceTimer, &QTimer::timeout, this, &RadioSim::sendNextPiece);
}

bool RadioSim::openRecordFiles(QString *error)
{
    for (auto [file, path] :
         {std::pair{&m_log, m_options.logPath}, std::pair{&m_trace, m_options.tracePath}}) {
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
    std::array<char, ReadSize> buffer;
    for (;;) {
        const ssize_t count = ::read(m_terminal->masterFd(), buffer.data(), buffer.size());
        if (count > 0) {
            const QByteArrayView bytes(buffer.data(), count);
            record(bytes);
            queue(m_protocol.receive(bytes));
            if (m_terminal->masterFd() < 0)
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
    if (m_log.isOpen()) {
        m_log.write(bytes.data(), bytes.size());
        m_log.flush();
    }
    if (m_trace.isOpen()) {
        m_trace.write(QByteArray::number(m_terminal->lineSpeed()) + ' ' + escapedForTrace(bytes) + '\n');
        m_trace.flush();
    }
}

void RadioSim::queue(RadioOutput output)
{
    for (QByteArray &reply : output.replies)
        m_replies.push_back(std::move(reply));
    m_vanishQueued = m_vanishQueued || output.vanish;
    if (!m_replyInProgress)
        startNextReply();
}

void RadioSim::startNextReply()
{
    if (m_replies.empty()) {
        if (m_vanishQueued) {
            m_readNotifier.setEnabled(false);
            m_writeNotifier.setEnabled(false);
            m_pieceTimer.stop();
            m_terminal->close();
            emit vanished();
        }
        return;
    }
    m_replyInProgress = true;
    m_currentReply = std::move(m_replies.front());
    m_replies.pop_front();
    m_pieceTimer.start(m_options.latencyMs);
}

void RadioSim::sendNextPiece()
{
    const qsizetype size = m_options.chunkBytes > 0
                               ? std::min<qsizetype>(m_options.chunkBytes, m_currentReply.size())
                               : m_currentReply.size();
    write(QByteArrayView(m_currentReply).first(size));
    m_currentReply.remove(0, size);
    if (!m_currentReply.isEmpty()) {
        m_pieceTimer.start(m_options.chunkDelayMs);
        return;
    }
    m_replyInProgress = false;
    startNextReply();
}

void RadioSim::write(QByteArrayView bytes)
{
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
            m_writeNotifier.setEnabled(true);
            return;
        } else {
            fail(systemError(QStringLiteral("writing the pseudo-terminal failed")));
            return;
        }
    }
    m_writeNotifier.setEnabled(false);
}

void RadioSim::fail(const QString &message)
{
    m_readNotifier.setEnabled(false);
    m_writeNotifier.setEnabled(false);
    m_pieceTimer.stop();
    emit failed(message);
}

}  // namespace radiosim
