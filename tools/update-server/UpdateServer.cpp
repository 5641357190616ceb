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
