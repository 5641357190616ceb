#pragma once
// The update server: one request per connection, answered from a folder (ServedFile.h). All
// connections are served on one thread by the event loop, none of them waiting for another, within
// the limits of ServerLimits; a connection beyond the caps takes the place of an idle or slow one
// (Displacement.h) or is closed as soon as it arrives. One log line per connection goes to
// standard output.
#include "Displacement.h"
#include "ServerLimits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

namespace keld::update {

class UpdateConnection;

class UpdateServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit UpdateServer(QDir root, ServerLimits limits = {}, QObject* parent = nullptr);
    ~UpdateServer() override;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // False when the newcomer is refused.
    bool makeRoomFor(const QHostAddress& peer, quint16 port);
    void checkAll();
    void ended(UpdateConnection* connection);

    QDir m_root;
    ServerLimits m_limits;
    QList<UpdateConnection*> m_connections;
    QHash<QHostAddress, int> m_perAddress;
    AddressStrikes m_strikes;
    QElapsedTimer m_clock;
    QTimer m_checks;
};

} // namespace keld::update
