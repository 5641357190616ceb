#pragma once
// A stand-in for the geocoding service, for the demo: answers
//   GET /local/geo/addr2coord?apikey=KEY&output=xml&q=TEXT
// from the demo address table, one request per connection, on loopback only.
#include <QByteArray>
#include <QTcpServer>

namespace standin {

struct Reply
{
    int status;
    QByteArray body;
};

// The answer to one request target (path and query), given the key the service accepts.
Reply Answer(const QByteArray& target, const QString& key);

class StandinServer : public QObject
{
    Q_OBJECT
public:
    explicit StandinServer(QString key);
    bool Listen(quint16 port);
    quint16 Port() const { return m_server.serverPort(); }
    QString ErrorString() const { return m_server.errorString(); }

private:
    void onConnection();

    QTcpServer m_server;
    QString m_key;
};

} // namespace standin
