#include "UpdateConnection.h"

#include "ServedFile.h"
#include "ServerLog.h"
#include "update/UpdateProtocol.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

using namespace Qt::StringLiterals;

namespace keld::update {

namespace {
constexpr qint64 kPiece = 64 * 1024;
// The file is read on only while less than this waits in the socket's buffer.
constexpr qint64 kLowWater = 256 * 1024;
// A client that took nothing for this long counts as slow when room is made.
constexpr qint64 kStalledMs = 2000;

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1) + u" s"_s;
}

// Closes at once and drops what the system still holds for the client (a reset): a client that
// is cut off is sent nothing more, and nothing of it stays behind in the system.
void cutOff(QTcpSocket& socket)
{
    const linger now{1, 0};
#ifdef Q_OS_WIN
    ::setsockopt(SOCKET(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER,
                 reinterpret_cast<const char*>(&now), sizeof now);
#else
    ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
#endif
    socket.abort();
}
} // namespace

UpdateConnection::UpdateConnection(QTcpSocket* socket, const QDir& root, const ServerLimits& limits,
                                   QObject* parent)
    : QObject(parent), m_socket(socket), m_root(root), m_limits(limits), m_peer(socket->peerAddress()),
      m_peerText(PeerText(socket->peerAddress(), socket->peerPort())),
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
    m_request += m_socket->read(kHeaderSize - m_request.size());
    if (m_request.size() < kHeaderSize)
        return;
    const auto parsed = ParseRequest(m_request);
    if (!parsed) {
        endForFault(u"bad-request"_s);
        return;
    }
    m_socket->readAll();
    answer(parsed->kind, parsed->version);
}

void UpdateConnection::answer(quint16 kind, quint16 version)
{
    m_asked = {kind, version};
    const auto relative = ServedFile(kind, version);
    m_file = relative.value_or(QString());
    if (relative && QFileInfo(m_root.filePath(*relative)).isFile()) {
        m_content.setFileName(m_root.filePath(*relative));
        if (m_content.open(QIODevice::ReadOnly) && m_content.size() <= qint64(0xFFFFFFFFu))
            m_size = quint32(m_content.size());
    }
    m_socket->write(MakeAnswerHeader(m_size));
    m_phase = Phase::Sending;
    m_lastProgressMs = m_clock.elapsed();
    topUp();
}

void UpdateConnection::topUp()
{
    while (m_phase == Phase::Sending && m_queued < m_size && m_socket->bytesToWrite() < kLowWater) {
        const QByteArray piece = m_content.read(std::min<qint64>(kPiece, m_size - m_queued));
        if (piece.isEmpty()) {
            end(u"failed"_s); // the file shrank under us: the client sees the connection close early
            return;
        }
        m_socket->write(piece);
        m_queued += piece.size();
    }
    if (m_phase == Phase::Sending && m_queued == m_size && m_socket->bytesToWrite() == 0) {
        m_content.close();
        m_phase = Phase::Lingering;
    }
}

qint64 UpdateConnection::delivered() const
{
    qint64 unacknowledged = 0;
#ifdef Q_OS_LINUX
    // What the system holds for the client and the client has not acknowledged yet: the bytes it
    // took so far show at once, not only when the system's buffer has room for more.
    int queued = 0;
    if (::ioctl(int(m_socket->socketDescriptor()), SIOCOUTQ, &queued) == 0 && queued > 0)
        unacknowledged = queued;
#endif
    return std::max<qint64>(m_written - unacknowledged, 0);
}

bool UpdateConnection::moving() const
{
    return m_phase == Phase::Sending || (m_phase == Phase::Lingering && m_lingerFrom < 0);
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
    if (moving()) {
        const qint64 taken = delivered();
        if (taken != m_delivered) {
            m_delivered = taken;
            m_lastProgressMs = now;
        }
        m_slow = !m_pace.Note(now, taken);
        if (m_phase == Phase::Lingering && taken >= m_written)
            m_lingerFrom = now;
    }
    if (m_phase == Phase::Request && now >= m_limits.requestMs) {
        endForFault(u"request-timeout"_s,
                    u"%1 of %2 bytes in %3"_s.arg(m_request.size()).arg(kHeaderSize).arg(seconds(now)));
    } else if (moving() && !m_floor.Note(now, m_delivered)) {
        endForFault(u"too-slow"_s, u"below %1 bytes a second over the last %2"_s.arg(m_limits.minRate)
                                       .arg(seconds(m_limits.rateWindowMs)));
    } else if (moving() && now - m_lastProgressMs >= m_limits.stallMs) {
        endForFault(u"stalled"_s, u"took nothing for %1"_s.arg(seconds(now - m_lastProgressMs)));
    } else if (m_phase == Phase::Lingering && m_lingerFrom >= 0 && now - m_lingerFrom >= m_limits.lingerMs) {
        end(m_size == 0 ? u"not-found"_s : u"ok"_s, u"not closed by the client"_s);
    } else if (now >= m_limits.connectionMs) {
        end(u"deadline"_s, seconds(now));
    }
}

HeldPlace UpdateConnection::Place() const
{
    const qint64 now = m_clock.elapsed();
    if (m_phase == Phase::Request)
        return {m_peer, Pace::Idle, now};
    if (!moving())
        return {m_peer, Pace::Idle, now - m_lingerFrom};
    const bool slow = m_slow || now - m_lastProgressMs >= kStalledMs;
    return {m_peer, slow ? Pace::Slow : Pace::Normal, now};
}

QString UpdateConnection::paceText(qint64 now) const
{
    if (m_phase == Phase::Request)
        return u"idle: %1 of %2 bytes of its request in %3"_s.arg(m_request.size())
            .arg(kHeaderSize)
            .arg(seconds(now));
    if (!moving())
        return u"idle: had all of the file %1 ago"_s.arg(seconds(now - m_lingerFrom));
    if (now - m_lastProgressMs >= kStalledMs)
        return u"slow: took nothing for %1"_s.arg(seconds(now - m_lastProgressMs));
    if (m_slow)
        return u"slow: below %1 bytes a second over the last %2"_s.arg(m_limits.slowRate)
            .arg(seconds(m_limits.rateWindowMs));
    return u"at %1 bytes a second"_s.arg(now > 0 ? m_delivered * 1000 / now : 0);
}

void UpdateConnection::GiveWay(const QString& why)
{
    end(u"displaced"_s, paceText(m_clock.elapsed()) + u"; for "_s + why);
}

void UpdateConnection::endForFault(const QString& outcome, const QString& why)
{
    m_fault = true;
    end(outcome, why);
}

void UpdateConnection::end(const QString& outcome, const QString& why)
{
    if (m_ended)
        return;
    m_ended = true;
    const QString ending = why.isEmpty() ? outcome : outcome + u": "_s + why;
    // Bytes the system took: the header first, then the file's.
    const qint64 sent = std::clamp<qint64>(m_written - kHeaderSize, 0, m_size);
    if (!m_asked)
        LogLine(u"%1 request=%2 %3"_s.arg(m_peerText, QString::fromLatin1(m_request.toHex()), ending));
    else
        LogLine(u"%1 kind=%2 version=%3 file=%4 size=%5 sent=%6 ms=%7 %8"_s.arg(m_peerText)
                    .arg(m_asked->first)
                    .arg(m_asked->second)
                    .arg(m_file.isEmpty() ? u"-"_s : m_file)
                    .arg(m_size)
                    .arg(sent)
                    .arg(m_clock.elapsed())
                    .arg(ending));
    m_socket->disconnect(this);
    // A client that has taken all of it keeps what it has not read yet; anyone else is cut off.
    if (m_lingerFrom >= 0)
        m_socket->disconnectFromHost();
    else
        cutOff(*m_socket);
    m_content.close();
    emit ended();
}

} // namespace keld::update
