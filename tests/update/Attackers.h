#pragma once
// Clients that try to hold the update server for themselves: idle ones that connect and never ask,
// drippers that send their request a byte at a time, and slow readers that ask for a file and take
// it in small bites. Each comes from an address of its own on loopback (idle 127.0.1.x, drippers
// 127.0.2.x, slow readers 127.0.3.x or one shared address), so no cap per address stops them
// unless they share one; all of them are driven by
// an event loop on a thread of their own. The slow readers come first, the others once each slow
// reader has had its first bite.
#include <QtGlobal>
#include <memory>

class QThread;

namespace keld::test {

struct AttackPlan
{
    int idle = 200;
    int drippers = 32;
    int dripMs = 9000; // between two bytes of a request
    int slowReaders = 32;
    qint64 biteBytes = 256 * 1024; // what a slow reader takes at a time
    int biteMs = 5000;
    quint32 slowReadersFrom = 0; // an IPv4 address all slow readers share; 0: each its own
    quint16 kind = 0;            // the file the slow readers ask for
    quint16 version = 0;
};

class Attackers
{
public:
    Attackers(quint16 port, const AttackPlan& plan);
    ~Attackers();

    // Until every attacker is connected and every slow reader has had its first bite; false when
    // that did not happen within ms.
    bool WaitUntilInPlace(int ms);
    // Idle ones and drippers the server has not closed yet.
    int AskersConnected() const;

    struct State; // shared with the thread

private:
    AttackPlan m_plan;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
};

} // namespace keld::test
