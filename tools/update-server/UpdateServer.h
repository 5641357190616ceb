#pragma once
// The update server: one request per connection, answered from a folder laid out as
//   updater/Zrrn.exe            kind 2200 (any version)
//   updater/Zrrn.exe.minisig    kind 2201
//   program/<version>           kind 2223, the version in decimal (program/107)
//   program/<version>.minisig   kind 2224
// Anything else, or a file that is missing or larger than 4 GiB, is answered with size 0. Each
// connection is served on a thread of a pool, so several clients download at once. One log line
// per request goes to standard output.
#include <QDir>
#include <QTcpServer>
#include <QThreadPool>
#include <optional>

namespace keld::update {

// The file that answers a request, relative to the root, or nothing for an unknown kind.
std::optional<QString> ServedFile(quint16 kind, quint16 version);

class UpdateServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit UpdateServer(QDir root, QObject* parent = nullptr);
    ~UpdateServer() override;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QDir m_root;
    QThreadPool m_pool;
};

} // namespace keld::update
