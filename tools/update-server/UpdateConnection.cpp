/*
 * Serves one request on one connection, moving from Request through Sending to Lingering. Socket
 * signals drive the transfer: incoming bytes complete the request, and each report of written
 * bytes lets topUp read more of the file. Time limits take effect only when Check is called, so it
 * has to be called regularly. All outcomes meet in end, which acts once, logs one line, drops the
 * socket and emits ended.
 */
#include "UpdateConnection.h"

#include "ServedFile.h"
#include "ServerLog.h"
#include "update/UpdateProtocol.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace keld::update {

namespace {
constexpr qint64 kPiece = 64 * 1024;
// The file is read on only while less than this waits in the socket's buffer.
constexpr qint64 kLowWater = 256 * 1024;
} // namespace

// Takes ownership of the socket by becoming its parent. The clock starts here, and the time limits
// in Check are measured on it.
UpdateConnection::UpdateConnection(QTcpSocket* socket, const QDir& root, const ServerLimits& limits,
                                   QObject* parent)
    : QObject(parent), m_socket(socket), m_root(root), m_limits(limits), m_peer(socket->peerAddress()),
      m_peerText(u"%1:%2"_s.arg(socket->peerAddress().toString()).arg(socket->peerPort())),
      m_floor(limits.minRate, limits.rateWindowMs), m_pace(limits.slowRate, limits.rateWindowMs)
{
    m_clock.start();
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QIODevice::readyRead, this, &UpdateConnection::onReadyRead);
    connect(m_socket, &QIODevice::bytesWritten, this, &UpdateConnection::onBytesWritten);
    connect(m_socket, &QAbstractSocket::disconnected, this, &UpdateConnection::onDisconnected);
}

void UpdateConnection::onReadyRead()
{
    if (m_phase != Phase::Request) {
        m_socket->readAll(); // nothing more is asked on a connection
        return;
    }
    // A request may arrive in pieces, so only the missing bytes are read: after 3 of 8, at most 5
    // more. m_request never grows past kHeaderSize.
    m_request += m_socket->read(kHeaderSize - m_request.size());
    if (m_request.size() < kHeaderSize)
        return;
    const auto parsed = ParseRequest(m_request);
    if (!parsed) {
        end(u"bad-request"_s);
        return;
    }
    m_socket->readAll();
    answer(parsed->kind, parsed->version);
}

void UpdateConnection::answer(quint16 kind, quint16 version)
{
    // Set before the file is looked up, because end chooses its log format by it.
    m_asked = {kind, version};
    const auto relative = ServedFile(kind, version);
    m_file = relative.value_or(QString());
    if (relative && QFileInfo(m_root.filePath(*relative)).isFile()) {
        m_content.setFileName(m_root.filePath(*relative));
        // The size travels as 32 bits, so 4294967295 bytes is the largest file that is accepted.
        if (m_content.open(QIODevice::ReadOnly) && m_content.size() <= qint64(0xFFFFFFFFu))
            m_size = quint32(m_content.size());
    }
    m_socket->write(MakeAnswerHeader(m_size));
    m_phase = Phase::Sending;
    topUp();
}

// Keeps a bounded part of the file in memory. If nothing has left yet, the 8-byte header and four
// pieces make 262152 bytes, just over kLowWater, and the loop stops until onBytesWritten calls
// again.
void UpdateConnection::topUp()
{
    while (m_phase == Phase::Sending && m_queued < m_size && m_socket->bytesToWrite() < kLowWater) {
        // The cap at m_size keeps to the length already announced in the header, even if the file
        // has grown since.
        const QByteArray piece = m_content.read(std::min<qint64>(kPiece, m_size - m_queued));
        if (piece.isEmpty()) {
            end(u"failed"_s); // the file shrank under us: the client sees the connection close early
            return;
        }
        m_socket->write(piece);
        m_queued += piece.size();
    }
    // An empty answer skips the loop but still waits here until its header has left the buffer;
    // only then does the linger time start.
    if (m_phase == Phase::Sending && m_queued == m_size && m_socket->bytesToWrite() == 0) {
        m_content.close();
        m_phase = Phase::Lingering;
        m_lingerFrom = m_clock.elapsed();
    }
}

void UpdateConnection::onBytesWritten(qint64 bytes)
{
    m_written += bytes;
    topUp();
}

void UpdateConnection::onDisconnected()
{
    // The client closes once it has the file; before that, it gave up.
    end(m_phase == Phase::Lingering ? (m_size == 0 ? u"not-found"_s : u"ok"_s) : u"closed"_s);
}

void UpdateConnection::Check()
{
    if (m_ended)
        return;
    const qint64 now = m_clock.elapsed();
    // Noted before the chain below, since being slow by this measure only sets a flag and ends
    // nothing.
    if (m_phase == Phase::Sending)
        m_slow = !m_pace.Note(now, m_written);
    if (m_phase == Phase::Request && now >= m_limits.requestMs)
        end(u"request-timeout"_s);
    else if (m_phase == Phase::Sending && !m_floor.Note(now, m_written))
        end(u"too-slow"_s);
    else if (m_phase == Phase::Lingering && now - m_lingerFrom >= m_limits.lingerMs)
        end(m_size == 0 ? u"not-found"_s : u"ok"_s);
    else if (now >= m_limits.connectionMs)
        end(u"deadline"_s);
}

void UpdateConnection::GiveWay()
{
    end(u"displaced"_s);
}

void UpdateConnection::end(const QString& outcome)
{
    if (m_ended)
        return;
    m_ended = true;
    // Bytes the system took: the header first, then the file's.
    const qint64 sent = std::clamp<qint64>(m_written - kHeaderSize, 0, m_size);
    if (!m_asked)
        LogLine(u"%1 request=%2 %3"_s.arg(m_peerText, QString::fromLatin1(m_request.toHex()), outcome));
    else
        LogLine(u"%1 kind=%2 version=%3 file=%4 size=%5 sent=%6 ms=%7 %8"_s.arg(m_peerText)
                    .arg(m_asked->first)
                    .arg(m_asked->second)
                    .arg(m_file.isEmpty() ? u"-"_s : m_file)
                    .arg(m_size)
                    .arg(sent)
                    .arg(m_clock.elapsed())
                    .arg(outcome));
    // Comes before abort(), which would otherwise emit disconnected and lead back into
    // onDisconnected.
    m_socket->disconnect(this);
    m_socket->abort();
    m_content.close();
    emit ended();
}

} // namespace keld::update
