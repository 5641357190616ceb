#pragma once
// A blocking stream socket for the GUI thread: every wait runs a local event loop, so windows keep
// painting while it waits, and a wait that sees no news for the stall time fails. So does a receive
// once the bytes of the last rate window, after the first, average below the minimum rate.
#include "update/RateFloor.h"

#include <QElapsedTimer>
#include <QTcpSocket>

namespace keld::update {

class BlockingSocket
{
public:
    explicit BlockingSocket(int stallMs, qint64 minRate = 0, int rateWindowMs = 30000)
        : m_stallMs(stallMs), m_floor(minRate, rateWindowMs)
    {
    }
    ~BlockingSocket() { Close(); }
    BlockingSocket(const BlockingSocket&) = delete;
    BlockingSocket& operator=(const BlockingSocket&) = delete;

    // host: a dotted IPv4 text or a host name.
    bool Connect(const QString& host, quint16 port);
    void Send(QByteArrayView bytes);
    // Whatever is ready, up to max bytes; waits while nothing is. > 0: bytes received;
    // 0: the server closed the connection; -1: an error, no byte for the stall time, or a trickle
    // below the minimum rate.
    qint64 Receive(char* into, qint64 max);
    // Exactly n bytes, or false.
    bool ReceiveAll(char* into, qint64 n);
    void Close();

private:
    bool Wait();

    QTcpSocket m_socket;
    int m_stallMs;
    RateFloor m_floor;
    QElapsedTimer m_clock; // since the connect
    qint64 m_received = 0;
};

} // namespace keld::update
