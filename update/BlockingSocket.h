#pragma once
// A blocking stream socket for the GUI thread: every wait runs a local event loop, so windows keep
// painting while it waits, and a wait that sees no news for the stall time fails.
#include <QTcpSocket>

namespace keld::update {

class BlockingSocket
{
public:
    explicit BlockingSocket(int stallMs) : m_stallMs(stallMs) {}
    ~BlockingSocket() { Close(); }
    BlockingSocket(const BlockingSocket&) = delete;
    BlockingSocket& operator=(const BlockingSocket&) = delete;

    // host: a dotted IPv4 text or a host name.
    bool Connect(const QString& host, quint16 port);
    void Send(QByteArrayView bytes);
    // Whatever is ready, up to max bytes; waits while nothing is. > 0: bytes received;
    // 0: the server closed the connection; -1: an error, or no byte for the stall time.
    qint64 Receive(char* into, qint64 max);
    // Exactly n bytes, or false.
    bool ReceiveAll(char* into, qint64 n);
    void Close();

private:
    bool Wait();

    QTcpSocket m_socket;
    int m_stallMs;
};

} // namespace keld::update
