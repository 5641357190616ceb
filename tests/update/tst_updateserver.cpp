// The update server tool: what it serves from its folder, several clients at once, one log line
// per request, and the limits that keep slow and idle clients from locking the others out.
#include "Attackers.h"
#include "UpdateTestSupport.h"
#include "support/TestSupport.h"
#include "update/Download.h"
#include "update/UpdateProtocol.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace keld;
using namespace keld::test;
using namespace keld::update;
using namespace Qt::StringLiterals;

namespace {

// Sends one request and reads the whole answer (header and content) until the announced end.
QByteArray fetch(quint16 port, quint16 kind, quint16 version)
{
    QTcpSocket s;
    s.connectToHost(u"127.0.0.1"_s, port);
    if (!s.waitForConnected(5000))
        return {};
    s.write(MakeRequest(kind, version));
    QByteArray answer;
    while (s.waitForReadyRead(5000)) {
        answer += s.readAll();
        if (answer.size() >= kHeaderSize) {
            const auto size = ParseAnswerHeader(answer.first(kHeaderSize));
            if (!size || answer.size() >= kHeaderSize + qsizetype(*size))
                break;
        }
    }
    return answer;
}

QByteArray bigFile(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 131 + i / 4093) & 0xFF);
    return b;
}

// The client's download of program 107, unsigned.
update::DownloadJob programDownload(quint16 port)
{
    update::DownloadJob job;
    job.host = u"127.0.0.1"_s;
    job.port = port;
    job.kind = kKindProgram;
    job.version = 107;
    job.verify = false;
    job.stallMs = 10000;
    return job;
}

// How the client under test behaves towards a server with limits.
enum class Behaviour
{
    Silent,   // connects and never asks
    Drip,     // sends its request a byte every 200 ms
    TakeNone, // asks for the big file and reads nothing
    Nibble,   // asks for the big file and reads 16 KiB every 100 ms
};

} // namespace

class TestUpdateServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void serves_data();
    void serves();
    void severalClientsAtOnce();
    void logsEachRequest();
    void limits_data();
    void limits();
    void slowClientsLockNobodyOut();
    void slowCrowdGivesWay_data();
    void slowCrowdGivesWay();

private:
    std::unique_ptr<UpdateServer> m_server;
};

void TestUpdateServer::initTestCase()
{
    m_server = std::make_unique<UpdateServer>();
    m_server->put(u"updater/Zrrn.exe"_s, "updater bytes");
    m_server->put(u"updater/Zrrn.exe.minisig"_s, "updater signature");
    m_server->put(u"program/107"_s, QByteArray(2500, 'p'));
    m_server->put(u"program/107.minisig"_s, "program signature");
    m_server->put(u"program/65535"_s, "highest");
    m_server->put(u"program/0107"_s, "not a version name");
    m_server->put(u"program/108/file"_s, "a folder, not a file");
}

void TestUpdateServer::serves_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("content"); // empty: answered with size 0
    QTest::newRow("updater, version ignored") << 2200 << 5 << QByteArray("updater bytes");
    QTest::newRow("updater signature") << 2201 << 0 << QByteArray("updater signature");
    QTest::newRow("program 107") << 2223 << 107 << QByteArray(2500, 'p');
    QTest::newRow("program 107 signature") << 2224 << 107 << QByteArray("program signature");
    QTest::newRow("highest version") << 2223 << 65535 << QByteArray("highest");
    QTest::newRow("program it lacks") << 2223 << 106 << QByteArray();
    QTest::newRow("signature it lacks") << 2224 << 65535 << QByteArray();
    QTest::newRow("folder in a file's place") << 2223 << 108 << QByteArray();
    QTest::newRow("unknown kind") << 2222 << 107 << QByteArray();
}

void TestUpdateServer::serves()
{
    QFETCH(int, kind);
    QFETCH(int, version);
    QFETCH(QByteArray, content);
    QCOMPARE(fetch(m_server->port(), quint16(kind), quint16(version)),
             MakeAnswerHeader(quint32(content.size())) + content);
}

void TestUpdateServer::severalClientsAtOnce()
{
    // Three clients hold their connections open without asking; a fourth is answered meanwhile.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(u"127.0.0.1"_s, m_server->port());
        QVERIFY(idle.back()->waitForConnected(5000));
    }
    QElapsedTimer t;
    t.start();
    QCOMPARE(fetch(m_server->port(), 2223, 107).size(), kHeaderSize + 2500);
    QVERIFY2(t.elapsed() < 5000, "the answer waited for the idle clients");
    // The idle ones are still served when they ask.
    for (auto& s : idle)
        s->write(MakeRequest(2200, 0));
    for (auto& s : idle) {
        QByteArray answer;
        while (answer.size() < kHeaderSize + 13 && s->waitForReadyRead(5000))
            answer += s->readAll();
        QCOMPARE(answer, MakeAnswerHeader(13) + "updater bytes");
    }
}

void TestUpdateServer::logsEachRequest()
{
    UpdateServer server;
    server.put(u"program/107"_s, QByteArray(2500, 'p'));
    fetch(server.port(), 2223, 107);
    fetch(server.port(), 2224, 107);
    {
        QTcpSocket junk;
        junk.connectToHost(u"127.0.0.1"_s, server.port());
        QVERIFY(junk.waitForConnected(5000));
        junk.write("GET / HTTP/1.0\r\n\r\n");
        junk.waitForDisconnected(5000);
    }
    QStringList lines;
    QTRY_COMPARE_WITH_TIMEOUT((lines = server.log()).size(), 3, 5000);
    lines.sort(); // the sessions finish in any order
    QString all = lines.join(u'\n');
    QVERIFY2(all.contains(u"kind=2223 version=107 file=program/107 size=2500 sent=2500"_s) &&
                 all.contains(u" ok"_s),
             qPrintable(all));
    QVERIFY2(all.contains(u"kind=2224 version=107 file=program/107.minisig size=0 sent=0"_s) &&
                 all.contains(u"not-found"_s),
             qPrintable(all));
    QVERIFY2(all.contains(u"request=474554202f204854 bad-request"_s), qPrintable(all));
}

void TestUpdateServer::limits_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<int>("sameAddressBefore"); // idle connections from the client's address first
    QTest::addColumn<int>("othersBefore");      // idle connections from other addresses first
    QTest::addColumn<QString>("outcome");
    const auto b = [](Behaviour x) { return int(x); };
    QTest::newRow("request never sent") << QStringList{u"--request-seconds"_s, u"0.5"_s}
                                        << b(Behaviour::Silent) << 0 << 0 << u"request-timeout"_s;
    QTest::newRow("request dripped") << QStringList{u"--request-seconds"_s, u"0.5"_s} << b(Behaviour::Drip)
                                     << 0 << 0 << u"request-timeout"_s;
    QTest::newRow("file not taken") << QStringList{u"--min-rate"_s, u"65536"_s, u"--rate-window-seconds"_s,
                                                   u"0.5"_s}
                                    << b(Behaviour::TakeNone) << 0 << 0 << u"too-slow"_s;
    QTest::newRow("connection over its time")
        << QStringList{u"--max-seconds"_s, u"1"_s, u"--min-rate"_s, u"0"_s} << b(Behaviour::Nibble) << 0 << 0
        << u"deadline"_s;
    QTest::newRow("beyond the cap per address")
        << QStringList{u"--per-address"_s, u"2"_s, u"--request-seconds"_s, u"60"_s} << b(Behaviour::Silent)
        << 2 << 0 << u"refused"_s;
    QTest::newRow("beyond the cap in all")
        << QStringList{u"--max-connections"_s, u"2"_s, u"--request-seconds"_s, u"60"_s}
        << b(Behaviour::Silent) << 0 << 2 << u"refused"_s;
}

void TestUpdateServer::limits()
{
    QFETCH(QStringList, options);
    QFETCH(int, behaviour);
    QFETCH(int, sameAddressBefore);
    QFETCH(int, othersBefore);
    QFETCH(QString, outcome);
    UpdateServer server(options);
    server.put(u"program/107"_s, bigFile(16 * 1024 * 1024));
    server.put(u"program/108"_s, "small");

    const QHostAddress mine(u"127.0.4.1"_s);
    std::vector<std::unique_ptr<QTcpSocket>> before;
    const auto connectFrom = [&](const QHostAddress& from) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(from);
        s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
        s->connectToHost(u"127.0.0.1"_s, server.port());
        return s;
    };
    for (int i = 0; i < sameAddressBefore; ++i)
        before.push_back(connectFrom(mine));
    for (int i = 0; i < othersBefore; ++i)
        before.push_back(connectFrom(QHostAddress(u"127.0.5.%1"_s.arg(i + 1))));
    for (auto& s : before)
        QVERIFY(s->waitForConnected(5000));

    const auto client = connectFrom(mine);
    client->setReadBufferSize(16 * 1024);
    QVERIFY(client->waitForConnected(5000));
    QTimer pace;
    qsizetype dripped = 0;
    const QByteArray request = MakeRequest(kKindProgram, 107);
    switch (Behaviour(behaviour)) {
    case Behaviour::Silent:
        break;
    case Behaviour::Drip:
        connect(&pace, &QTimer::timeout, client.get(),
                [&] { client->write(request.mid(dripped++ % request.size(), 1)); });
        pace.start(200);
        break;
    case Behaviour::TakeNone:
        client->write(request);
        break;
    case Behaviour::Nibble:
        client->write(request);
        connect(&pace, &QTimer::timeout, client.get(), [&] { client->read(16 * 1024); });
        pace.start(100);
        break;
    }
    // One line for the client, naming how it ended.
    const QString from = mine.toString() + u':' + QString::number(client->localPort()) + u' ';
    QString line;
    QTRY_VERIFY_WITH_TIMEOUT(!(line = server.log().filter(from).join(u'\n')).isEmpty(), 10000);
    QVERIFY2(line.contains(u' ' + outcome), qPrintable(line));
    // Once those before have gone, others are served.
    before.clear();
    QTRY_COMPARE_WITH_TIMEOUT(fetch(server.port(), kKindProgram, 108), MakeAnswerHeader(5) + "small", 5000);
}

void TestUpdateServer::slowClientsLockNobodyOut()
{
    // The server as an operator runs it, with its own limits. Two hundred idle clients, 32 that
    // drip their requests a byte every 9 s and 32 that read a 40 MB file 256 KiB every 5 s, each
    // from an address of its own: a client that just wants the file still gets it.
    UpdateServer server;
    const QByteArray program = bigFile(40'000'000);
    server.put(u"program/107"_s, program);
    QTemporaryDir dir;
    MessageRecorder messages;
    update::DownloadJob job = programDownload(server.port());

    QElapsedTimer t;
    job.path = dir.filePath(u"alone"_s);
    t.start();
    QVERIFY(update::DownloadFile(job));
    const qint64 alone = t.elapsed();

    AttackPlan plan;
    plan.kind = kKindProgram;
    plan.version = 107;
    Attackers attackers(server.port(), plan);
    QVERIFY(attackers.WaitUntilInPlace(30000));
    QCOMPARE(attackers.AskersConnected(), plan.idle + plan.drippers);

    job.path = dir.filePath(u"attacked"_s);
    t.start();
    QVERIFY(update::DownloadFile(job));
    const qint64 attacked = t.elapsed();
    QCOMPARE(messages.texts(), QStringList{});
    QVERIFY(ReadFile(job.path) == program);
    qInfo("40 MB alone: %lld ms; with the attackers connected: %lld ms", static_cast<long long>(alone),
          static_cast<long long>(attacked));

    // The idle ones and the drippers were shown the door once their time for a request was out.
    QTRY_COMPARE_WITH_TIMEOUT(attackers.AskersConnected(), 0, 30000);
}

void TestUpdateServer::slowCrowdGivesWay_data()
{
    // The server's slow rate stays at its 128 KiB/s.
    QTest::addColumn<qint64>("biteBytes");
    QTest::addColumn<int>("biteMs");
    QTest::addColumn<bool>("givesWay");
    QTest::newRow("slow readers give way") << qint64(16 * 1024) << 500 << true; // 32 KB/s
    QTest::newRow("readers at a normal pace keep their places")
        << qint64(512 * 1024) << 100 << false; // 5 MB/s
}

void TestUpdateServer::slowCrowdGivesWay()
{
    // Readers behind the client's own address (the counters of one shop behind its router) hold
    // all the address's places; then the client wants the file as well.
    QFETCH(qint64, biteBytes);
    QFETCH(int, biteMs);
    QFETCH(bool, givesWay);
    // No floor: after the system's buffers took the first megabytes, the server sees a slow reader's
    // bytes leave only in big steps, which a window this short would call too slow.
    UpdateServer server(
        {u"--per-address"_s, u"4"_s, u"--rate-window-seconds"_s, u"1"_s, u"--min-rate"_s, u"0"_s});
    const QByteArray program = bigFile(32 * 1024 * 1024);
    server.put(u"program/107"_s, program);
    AttackPlan plan;
    plan.idle = 0;
    plan.drippers = 0;
    plan.slowReaders = 4;
    plan.biteBytes = biteBytes;
    plan.biteMs = biteMs;
    plan.kind = kKindProgram;
    plan.version = 107;
    plan.slowReadersFrom = QHostAddress(QHostAddress::LocalHost).toIPv4Address();
    Attackers crowd(server.port(), plan);
    QVERIFY(crowd.WaitUntilInPlace(10000));
    // Past the first rate window and the burst that filled the system's buffers at the start.
    QTest::qWait(2500);

    QTemporaryDir dir;
    MessageRecorder messages;
    update::DownloadJob job = programDownload(server.port());
    job.path = dir.filePath(u"program"_s);
    const bool done = update::DownloadFile(job);
    QStringList log;
    if (givesWay) {
        QVERIFY2(done, qPrintable(messages.texts().join(u'\n') + u'\n' + server.log().join(u'\n')));
        QVERIFY(ReadFile(job.path) == program);
        // One of the crowd gave its place up, and its line says so.
        QTRY_COMPARE_WITH_TIMEOUT((log = server.log().filter(u" displaced"_s)).size(), 1, 5000);
        QVERIFY2(log.first().contains(u" 127.0.0.1:"_s) && log.first().contains(u"file=program/107"_s),
                 qPrintable(log.first()));
    } else {
        QVERIFY(!done);
        QTRY_COMPARE_WITH_TIMEOUT((log = server.log().filter(u" refused"_s)).size(), 1, 5000);
        QVERIFY2(log.first().contains(u"4 from this address"_s), qPrintable(log.first()));
        QCOMPARE(server.log().filter(u" displaced"_s), QStringList{});
    }
}

QTEST_GUILESS_MAIN(TestUpdateServer)
#include "tst_updateserver.moc"
