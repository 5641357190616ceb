#include "UpdateServer.h"

#include "ServerLog.h"
#include "UpdateConnection.h"

#include <QTcpSocket>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace keld::update {

namespace {
constexpr int kCheckEveryMs = 100;
}

UpdateServer::UpdateServer(QDir root, ServerLimits limits, QObject* parent)
    : QTcpServer(parent), m_root(std::move(root)), m_limits(limits)
{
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
    if (m_perAddress.value(peer) >= m_limits.perAddress)
        makeRoomFor(peer);
    const int fromPeer = m_perAddress.value(peer);
    if (m_connections.size() >= m_limits.maxConnections || fromPeer >= m_limits.perAddress) {
        LogLine(u"%1:%2 refused, %3 connections, %4 from this address"_s.arg(peer.toString())
                    .arg(socket->peerPort())
                    .arg(m_connections.size())
                    .arg(fromPeer));
        socket->abort();
        delete socket;
        return;
    }
    auto* connection = new UpdateConnection(socket, m_root, m_limits, this);
    m_connections.append(connection);
    m_perAddress[peer] = fromPeer + 1;
    connect(connection, &UpdateConnection::ended, this, [this, connection] { ended(connection); });
}

// Clients that read slowly but above the floor could otherwise hold every place of their address
// (the counters of one shop share one) for as long as the file takes them. At the cap, the
// address's longest-running connection that reads below the slow rate gives way to the new one;
// connections at a normal pace keep their places, and a connection is judged only after its first
// rate window.
void UpdateServer::makeRoomFor(const QHostAddress& peer)
{
    const auto slow = std::find_if(m_connections.cbegin(), m_connections.cend(), [&](UpdateConnection* c) {
        return c->peerAddress() == peer && c->Slow();
    });
    if (slow != m_connections.cend())
        (*slow)->GiveWay(); // leaves m_connections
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
    if (--m_perAddress[peer] <= 0)
        m_perAddress.remove(peer);
    connection->deleteLater();
}

} // namespace keld::update
