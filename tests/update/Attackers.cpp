/*
 * Runs a set of loopback clients on one worker thread with its own event loop, while the
 * constructing thread follows them only through shared atomic counters. Slow readers open first,
 * and the last one to get its first bytes opens the idle clients and drippers from inside its
 * signal handler. The sockets are children of an object local to the worker, so they close when
 * the loop ends, and the destructor must stop that loop and join.
 */
#include "Attackers.h"

#include "update/UpdateProtocol.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace keld::test {

struct Attackers::State
{
    std::atomic<int> connected{0};       // all attackers connected so far
    std::atomic<int> connectedAskers{0}; // idle ones and drippers still connected
    std::atomic<int> slowFed{0};         // slow readers that had their first bite
};

namespace {

// Gives 127.0.group.(i+1): group 2 with i = 0 is 127.0.2.1. Keep i below 255, as a larger value
// runs into the group byte.
QHostAddress address(int group, int i)
{
    return QHostAddress(quint32(0x7F000000u | quint32(group) << 8 | quint32(i + 1)));
}

// One attacker; lives and dies on the attackers' thread.
QTcpSocket* open(QObject* owner, const QHostAddress& from, quint16 port, Attackers::State& state, bool asker)
{
    auto* s = new QTcpSocket(owner);
    s->bind(from);
    // A small receive buffer keeps what the system holds for a slow reader small too.
    s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    QObject::connect(s, &QTcpSocket::connected, s, [&state, asker] {
        ++state.connected;
        if (asker)
            ++state.connectedAskers;
    });
    // Lowers only the count of askers. The connected count never falls, so a client the server has
    // already dropped still counts as having arrived.
    QObject::connect(s, &QTcpSocket::disconnected, s, [&state, asker] {
        if (asker)
            --state.connectedAskers;
    });
    s->connectToHost(QHostAddress::LocalHost, port);
    return s;
}

} // namespace

Attackers::Attackers(quint16 port, const AttackPlan& plan)
    : m_plan(plan), m_state(std::make_shared<State>()),
      m_thread(QThread::create([port, plan, state = m_state] {
          QObject owner;
          const QByteArray request = update::MakeRequest(plan.kind, plan.version);
          // The idle ones and the drippers come once the slow readers are being fed.
          const auto others = [&] {
              for (int i = 0; i < plan.idle; ++i)
                  open(&owner, address(1, i), port, *state, true);
              for (int i = 0; i < plan.drippers; ++i) {
                  QTcpSocket* s = open(&owner, address(2, i), port, *state, true);
                  auto* drip = new QTimer(s);
                  auto sent = std::make_shared<int>(0);
                  // Sends one byte per tick, the first one a full interval after connecting: at
                  // 9000 ms the third byte leaves after about 27 seconds.
                  QObject::connect(drip, &QTimer::timeout, s, [s, request, sent] {
                      if (*sent < request.size() && s->state() == QAbstractSocket::ConnectedState)
                          s->write(request.mid((*sent)++, 1));
                  });
                  QObject::connect(s, &QTcpSocket::connected, drip,
                                   [drip, plan] { drip->start(plan.dripMs); });
              }
          };
          for (int i = 0; i < plan.slowReaders; ++i) {
              const QHostAddress from =
                  plan.slowReadersFrom ? QHostAddress(plan.slowReadersFrom) : address(3, i);
              QTcpSocket* s = open(&owner, from, port, *state, false);
              // Qt stops reading from the system while its own buffer is full.
              s->setReadBufferSize(plan.biteBytes);
              auto* bite = new QTimer(s);
              auto fed = std::make_shared<bool>(false);
              QObject::connect(s, &QTcpSocket::connected, s, [s, request] { s->write(request); });
              // Capturing others by reference works because this handler runs inside loop.exec()
              // below, before others goes out of scope. The fed flag makes slowFed count readers,
              // not arrivals of data.
              QObject::connect(s, &QIODevice::readyRead, s, [bite, fed, state, plan, &others] {
                  if (*fed)
                      return;
                  *fed = true;
                  if (++state->slowFed == plan.slowReaders)
                      others();
                  bite->start(plan.biteMs);
              });
              // Each read makes room for Qt to take more from the system. With the defaults that
              // is at most 256 KiB every 5 seconds, about 51 KiB a second.
              QObject::connect(bite, &QTimer::timeout, s, [s, plan] { s->read(plan.biteBytes); });
          }
          // Without slow readers no readyRead would ever open the others.
          if (plan.slowReaders == 0)
              others();
          QEventLoop loop; // until quit() from the destructor
          loop.exec();
      }))
{
    m_thread->start();
}

Attackers::~Attackers()
{
    m_thread->quit();
    m_thread->wait();
}

bool Attackers::WaitUntilInPlace(int ms)
{
    const int everyone = m_plan.idle + m_plan.drippers + m_plan.slowReaders;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (m_state->connected.load() >= everyone && m_state->slowFed.load() >= m_plan.slowReaders)
            return true;
        QThread::msleep(20);
    }
    return false;
}

int Attackers::AskersConnected() const
{
    return m_state->connectedAskers.load();
}

} // namespace keld::test
