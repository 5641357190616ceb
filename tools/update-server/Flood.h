#pragma once
// Clients that try to hold an update server's places for themselves, as an attacker would, for the
// tests and the benchmarks of the server: they connect from the loopback addresses given (the
// whole of 127.0.0.0/8 is loopback), each in one of a few ways, and come back as soon as they are
// closed (or, with a lifetime, close and come back by themselves). All of them run on an event
// loop on a thread of their own.
#include <QHostAddress>
#include <QList>
#include <atomic>
#include <memory>

class QThread;

namespace keld::update {

struct FloodPlan
{
    enum class Way
    {
        Silent,      // connects and never asks
        TakeNothing, // asks for the file and reads none of it
        Read,        // asks for the file and reads biteBytes every biteMs
    };
    Way way = Way::Silent;
    int connections = 16;
    QList<QHostAddress> from{QHostAddress(QHostAddress::LocalHost)}; // taken in turn
    int lifeMinMs = 0; // > 0: each connection closes itself after a time in [min, max] and comes back
    int lifeMaxMs = 0;
    int backMs = 50; // after a close, before it comes back
    qint64 biteBytes = 16 * 1024;
    int biteMs = 100;
    quint16 kind = 0; // the file asked for
    quint16 version = 0;
};

class Flood
{
public:
    Flood(quint16 port, const FloodPlan& plan);
    ~Flood();

    // Until as many are connected at once as asked for; false when that did not happen within ms.
    bool WaitUntilConnected(int count, int ms) const;
    int Connected() const { return m_state->connected.load(); }
    // Connections made so far, and of them the ones the server closed.
    int Connects() const { return m_state->connects.load(); }
    int ClosedByServer() const { return m_state->closedByServer.load(); }

    struct State
    {
        std::atomic<int> connected{0};
        std::atomic<int> connects{0};
        std::atomic<int> closedByServer{0};
    };

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
};

// count IPv4 addresses in a row from first (127.0.8.1, 127.0.8.2, …), for FloodPlan::from.
QList<QHostAddress> ConsecutiveAddresses(const QHostAddress& first, int count);

// Raises the limit of open files to what the system allows, so that a flood of a thousand
// connections fits into one process (Unix; elsewhere nothing happens).
void AllowManyOpenFiles();

} // namespace keld::update
