/*
 * Turns Qt's signal-driven TCP socket into calls that return when done. Connect and Receive check
 * the socket's state, call Wait when there is nothing to act on, and check again. Connect must
 * come first, since it starts the clock by which Receive measures the rate.
 */
#include "update/BlockingSocket.h"

#include <QEventLoop>
#include <QTimer>

namespace keld::update {

// True means that something happened, not that it went well: errors and disconnects end the loop
// too, so callers look at the state again.
bool BlockingSocket::Wait()
{
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    bool stalled = false;
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
        stalled = true;
        loop.quit();
    });
    QObject::connect(&m_socket, &QIODevice::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&m_socket, &QAbstractSocket::stateChanged, &loop, &QEventLoop::quit);
    QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    stall.start(m_stallMs);
    loop.exec();
    return !stalled;
}

bool BlockingSocket::Connect(const QString& host, quint16 port)
{
    m_clock.start();
    m_socket.connectToHost(host, port);
    // Lookup and connecting are separate states, and each change starts a new Wait with the full
    // stall time.
    while (m_socket.state() == QAbstractSocket::HostLookupState ||
           m_socket.state() == QAbstractSocket::ConnectingState) {
        if (!Wait()) {
            m_socket.abort();
            return false;
        }
    }
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void BlockingSocket::Send(QByteArrayView bytes)
{
    m_socket.write(bytes.data(), bytes.size());
    // What the system does not take now goes out while a later Wait runs its event loop.
    m_socket.flush();
}

qint64 BlockingSocket::Receive(char* into, qint64 max)
{
    for (;;) {
        // Buffered bytes are handed out before the state is checked, so data that arrived just
        // ahead of a close is not lost.
        if (m_socket.bytesAvailable() > 0) {
            const qint64 r = m_socket.read(into, max);
            if (r > 0 && !m_floor.Note(m_clock.elapsed(), m_received += r)) {
                m_socket.abort();
                return -1;
            }
            return r;
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return m_socket.error() == QAbstractSocket::RemoteHostClosedError ? 0 : -1;
        if (!Wait())
            return -1;
    }
}

bool BlockingSocket::ReceiveAll(char* into, qint64 n)
{
    for (qint64 got = 0; got < n;) {
        const qint64 r = Receive(into + got, n - got);
        if (r <= 0)
            return false;
        got += r;
    }
    return true;
}

void BlockingSocket::Close()
{
    m_socket.abort();
}

} // namespace keld::update
