#pragma once
// One client of the update server, from the connect to the close, driven by the event loop: it
// reads the request, sends the header and the file as fast as the client takes it, and waits for
// the client to close. Nothing here blocks; Check, called regularly, ends a connection that
// overstays one of its limits. Each connection ends with one log line, naming how and why.
#include "Displacement.h"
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
    // How it holds its place now, for making room.
    HeldPlace Place() const;
    // Ends the connection for a newcomer; why names the newcomer and the cap.
    void GiveWay(const QString& why);
    // Whether it ended for its own fault: no request in time, a bad request, too slow, stalled.
    bool EndedByFault() const { return m_fault; }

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
    // Bytes the client has taken (acknowledged, where the system tells; else handed to the system).
    qint64 delivered() const;
    // Handed everything to the system, but not all of it taken yet.
    bool moving() const;
    QString paceText(qint64 now) const;
    void end(const QString& outcome, const QString& why = {});
    // Ends it for its own fault (EndedByFault).
    void endForFault(const QString& outcome, const QString& why = {});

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
    qint64 m_queued = 0;         // file bytes given to the socket
    qint64 m_written = 0;        // of them, bytes the system took
    qint64 m_delivered = 0;      // as last checked
    qint64 m_lastProgressMs = 0; // when the client last took some of it
    qint64 m_lingerFrom = -1;    // when the client had taken all of it; -1: not yet
    RateFloor m_floor;
    RateFloor m_pace; // the slow rate
    bool m_slow = false;
    bool m_ended = false;
    bool m_fault = false;
};

} // namespace keld::update
