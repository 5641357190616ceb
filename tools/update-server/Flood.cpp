#include "Flood.h"

#include "update/UpdateProtocol.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/resource.h>
#endif

namespace keld::update {

namespace {

// Whether the server has closed or reset the connection underneath a socket that reads nothing
// (Qt notices only when it reads).
bool closedUnderneath(qintptr descriptor)
{
#ifdef Q_OS_WIN
    WSAPOLLFD p{SOCKET(descriptor), 0, 0};
    return WSAPoll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0;
#else
    pollfd p{int(descriptor), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLRDHUP)) != 0;
#endif
}

// One place the flood tries to hold: a connection, and the next one once it is closed.
class Slot : public QObject
{
public:
    Slot(quint16 port, const FloodPlan& plan, QHostAddress from, Flood::State& state, QObject* parent)
        : QObject(parent), m_port(port), m_plan(plan), m_from(std::move(from)), m_state(state),
          m_request(MakeRequest(plan.kind, plan.version))
    {
        m_life.setSingleShot(true);
        connect(&m_life, &QTimer::timeout, this, [this] { drop(false); });
        connect(&m_bite, &QTimer::timeout, this, [this] {
            if (m_socket)
                m_socket->read(m_plan.biteBytes);
        });
        connect(&m_watch, &QTimer::timeout, this, [this] {
            if (m_socket && m_connected && closedUnderneath(m_socket->socketDescriptor()))
                drop(true);
        });
        start();
    }

private:
    void start()
    {
        m_socket = new QTcpSocket(this);
        m_socket->bind(m_from);
        // Small buffers: what the system and Qt keep for a client that does not read stays small.
        m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
        m_socket->setReadBufferSize(m_plan.way == FloodPlan::Way::Read ? m_plan.biteBytes : 4096);
        connect(m_socket, &QTcpSocket::connected, this, [this] {
            m_connected = true;
            ++m_state.connected;
            ++m_state.connects;
            if (m_plan.way != FloodPlan::Way::Silent)
                m_socket->write(m_request);
            if (m_plan.way == FloodPlan::Way::Read)
                m_bite.start(m_plan.biteMs);
            if (m_plan.way != FloodPlan::Way::Silent)
                m_watch.start(100);
            if (m_plan.lifeMinMs > 0)
                m_life.start(
                    int(QRandomGenerator::global()->bounded(m_plan.lifeMinMs, m_plan.lifeMaxMs + 1)));
        });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { drop(true); });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { drop(true); });
        m_socket->connectToHost(QHostAddress::LocalHost, m_port);
    }

    // The connection ends, closed by the server or by the flood itself; the next one follows.
    void drop(bool byServer)
    {
        if (!m_socket)
            return;
        if (m_connected) {
            --m_state.connected;
            if (byServer)
                ++m_state.closedByServer;
        }
        m_connected = false;
        m_life.stop();
        m_bite.stop();
        m_watch.stop();
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
        QTimer::singleShot(m_plan.backMs, this, [this] { start(); });
    }

    quint16 m_port;
    const FloodPlan& m_plan;
    QHostAddress m_from;
    Flood::State& m_state;
    QByteArray m_request;
    QTcpSocket* m_socket = nullptr;
    bool m_connected = false;
    QTimer m_life;
    QTimer m_bite;
    QTimer m_watch;
};

} // namespace

Flood::Flood(quint16 port, const FloodPlan& plan)
    : m_state(std::make_shared<State>()), m_thread(QThread::create([port, plan, state = m_state] {
          QObject owner;
          for (int i = 0; i < plan.connections; ++i)
              new Slot(port, plan, plan.from[i % plan.from.size()], *state, &owner);
          QEventLoop loop; // until quit() from the destructor
          loop.exec();
      }))
{
    m_thread->start();
}

Flood::~Flood()
{
    m_thread->quit();
    m_thread->wait();
}

bool Flood::WaitUntilConnected(int count, int ms) const
{
    QElapsedTimer t;
    t.start();
    while (m_state->connected.load() < count) {
        if (t.elapsed() >= ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

QList<QHostAddress> ConsecutiveAddresses(const QHostAddress& first, int count)
{
    QList<QHostAddress> out;
    for (int i = 0; i < count; ++i)
        out << QHostAddress(first.toIPv4Address() + quint32(i));
    return out;
}

void AllowManyOpenFiles()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

} // namespace keld::update
