/*
 * Takes in each arriving socket, makes room for it under the caps or turns it away, and keeps the
 * list and the per-address counts those decisions rest on. An admitted connection runs by itself:
 * a timer calls its Check, and its ended signal brings it back here to be uncounted, given a
 * strike if it was at fault, and deleted later. The list and the counts change together, on
 * admission and on the end.
 */
#include "UpdateServer.h"

#include "ServerLog.h"
#include "UpdateConnection.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace keld::update {

namespace {
constexpr int kCheckEveryMs = 100;
}

UpdateServer::UpdateServer(QDir root, ServerLimits limits, QObject* parent)
    : QTcpServer(parent), m_root(std::move(root)), m_limits(limits), m_strikes(limits.rateWindowMs)
{
    m_clock.start();
    // Connections arriving in a burst wait in the system's queue rather than being dropped there;
    // each is taken from it at once.
    setListenBacklogSize(1024);
    m_checks.setInterval(kCheckEveryMs);
    connect(&m_checks, &QTimer::timeout, this, &UpdateServer::checkAll);
    m_checks.start();
}

UpdateServer::~UpdateServer()
{
    close();
    // No connection may report its end once the list and the counts are being destroyed.
    for (UpdateConnection* c : std::as_const(m_connections))
        c->disconnect(this);
}

void UpdateServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    // Asked before the newcomer is counted: with a cap of 4 per address, the fourth gets in while
    // three are held.
    if (!makeRoomFor(peer, socket->peerPort())) {
        socket->abort();
        delete socket;
        return;
    }
    auto* connection = new UpdateConnection(socket, m_root, m_limits, this);
    m_connections.append(connection);
    ++m_perAddress[peer];
    connect(connection, &UpdateConnection::ended, this, [this, connection] { ended(connection); });
}

bool UpdateServer::makeRoomFor(const QHostAddress& peer, quint16 port)
{
    if (m_perAddress.value(peer) < m_limits.perAddress && m_connections.size() < m_limits.maxConnections)
        return true;
    const QString peerText = PeerText(peer, port);
    // Kept in the order of m_connections, because the index chosen from held is used on that list
    // below.
    std::vector<HeldPlace> held;
    held.reserve(size_t(m_connections.size()));
    for (const UpdateConnection* c : std::as_const(m_connections))
        held.push_back(c->Place());
    const RoomChoice choice = MakeRoom(held, peer, m_limits.perAddress, m_limits.maxConnections,
                                       m_strikes.Weights(m_clock.elapsed()));
    switch (choice.kind) {
    case RoomChoice::Kind::Free:
        return true;
    case RoomChoice::Kind::Displace:
        m_connections[choice.displaced]->GiveWay(peerText + u", "_s + choice.why); // leaves m_connections
        return true;
    case RoomChoice::Kind::Refuse:
        break;
    }
    LogLine(u"%1 refused: %2"_s.arg(peerText, choice.why));
    return false;
}

void UpdateServer::checkAll()
{
    // A check may end a connection, which leaves the list: walk a copy.
    const QList<UpdateConnection*> all = m_connections;
    for (UpdateConnection* c : all)
        c->Check();
}

void UpdateServer::ended(UpdateConnection* connection)
{
    m_connections.removeOne(connection);
    const QHostAddress peer = connection->peerAddress();
    if (connection->EndedByFault())
        m_strikes.Add(peer, m_clock.elapsed());
    // The entry goes with the last connection, so the hash holds only addresses connected now.
    if (--m_perAddress[peer] <= 0)
        m_perAddress.remove(peer);
    // Not deleted directly: this runs inside the connection's own signal.
    connection->deleteLater();
}

} // namespace keld::update
