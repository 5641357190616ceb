#pragma once
// One client of the update server, from the connect to the close, driven by the event loop: it
// reads the request, sends the header and the file as fast as the client takes it, and waits for
// the client to close. Nothing here blocks; Check, called regularly, ends a connection that
// overstays one of its limits. Each connection ends with one log line.
#include "ServerLimits.h"
#include "update/RateFloor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTcpSocket>
#include <optional>

namespace keld::update {

class UpdateConnection : public QObject
{
    Q_OBJECT
public:
    // Takes the connected socket.
    UpdateConnection(QTcpSocket* socket, const QDir& root, const ServerLimits& limits, QObject* parent);

    QHostAddress peerAddress() const { return m_peer; }
    void Check();
    // Sending, and below the slow rate over the last rate window (never within the first one).
    bool Slow() const { return m_phase == Phase::Sending && m_slow; }
    // Ends the connection for a new one from its address.
    void GiveWay();

Q_SIGNALS:
    // Once, after the log line; the connection may then be deleted.
    void ended();

private:
    enum class Phase
    {
        Request,  // waiting for the 8 bytes
        Sending,  // the file goes out
        Lingering // everything handed over; waiting for the client to close
    };

    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onDisconnected();
    void answer(quint16 kind, quint16 version);
    void topUp();
    void end(const QString& outcome);

    QTcpSocket* m_socket;
    QDir m_root;
    ServerLimits m_limits;
    QHostAddress m_peer;
    QString m_peerText;
    QElapsedTimer m_clock; // since the connect
    Phase m_phase = Phase::Request;
    QByteArray m_request;
    std::optional<std::pair<quint16, quint16>> m_asked; // kind and version
    QString m_file;                                     // relative to the root; empty: none
    QFile m_content;
    quint32 m_size = 0;
    qint64 m_queued = 0;  // file bytes given to the socket
    qint64 m_written = 0; // of them, bytes the system took
    qint64 m_lingerFrom = 0;
    RateFloor m_floor;
    RateFloor m_pace; // the slow rate
    bool m_slow = false;
    bool m_ended = false;
};

} // namespace keld::update
