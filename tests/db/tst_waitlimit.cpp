// The last bound of a blocking call, on a plain loopback connection whose peer never answers: the
// watchdog shuts it down once the limit has passed, and the caller, woken by that, learns that its
// wait was cut, however long the watchdog's look at the process's other sockets goes on.
#include "db/WaitLimit.h"
#include "support/ManySockets.h"

#include <QElapsedTimer>
#include <QTest>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace keld;
using namespace keld::test;

namespace {

// A connected pair on 127.0.0.1: the client end, and the server end that never answers.
struct Pair
{
    int client = -1;
    int server = -1;
    Pair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (listener >= 0)
                ::close(listener);
            return;
        }
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (client >= 0 && ::connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0)
            server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
    }
    ~Pair()
    {
        for (int fd : {client, server})
            if (fd >= 0)
                ::close(fd);
    }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
};

} // namespace

class TestWaitLimit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Room for the sockets below.
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    }

    void cutIsKnownTheMomentTheWaitEnds()
    {
        // The caller wakes within microseconds of the shutdown, long before the look over thousands
        // of sockets ends; asked then, the limit must already say cut (each try a fresh limit).
        constexpr int kTries = 5;
        for (int i = 1; i <= kTries; ++i) {
            const Pair pair;
            QVERIFY(pair.server >= 0);
            const ManySockets others(4000); // looked at after the pair, never cut
            QElapsedTimer timer;
            timer.start();
            const WaitLimit limit(1);
            QCOMPARE(::send(pair.client, "?", 1, 0), ssize_t(1));
            char answer = 0;
            QCOMPARE(::recv(pair.client, &answer, 1, 0), ssize_t(0)); // shut down: no answer came
            QVERIFY2(limit.Cut(),
                     qPrintable(QStringLiteral("try %1 after %2 ms").arg(i).arg(timer.elapsed())));
            QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        }
    }
};

QTEST_GUILESS_MAIN(TestWaitLimit)
#include "tst_waitlimit.moc"
