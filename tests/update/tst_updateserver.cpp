// The update server tool: what it serves from its folder, several clients at once, one log line
// per request, and the limits that keep slow and idle clients from locking the others out.
#include "Attackers.h"
#include "Displacement.h"
#include "Flood.h"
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
QByteArray fetch(quint16 port, quint16 kind, quint16 version, const QHostAddress& from = {})
{
    QTcpSocket s;
    if (!from.isNull())
        s.bind(from);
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

// Places held, written "a:idle:3000 b:slow:9000 c:normal:10": the address (a = 127.0.0.1, b =
// 127.0.0.2, …), the pace, and how long it has been idle or has run in ms.
QHostAddress letterAddress(QChar letter)
{
    return QHostAddress(quint32(0x7F000000u + quint32(letter.unicode() - u'a' + 1)));
}

std::vector<HeldPlace> places(const QString& text)
{
    std::vector<HeldPlace> out;
    for (const QString& item : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        const Pace pace = parts[1] == u"idle"_s   ? Pace::Idle
                          : parts[1] == u"slow"_s ? Pace::Slow
                                                  : Pace::Normal;
        out.push_back({letterAddress(parts[0][0]), pace, parts[2].toLongLong()});
    }
    return out;
}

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
    void makeRoom_data();
    void makeRoom();
    void capsMakeRoom_data();
    void capsMakeRoom();
    void slowClientsLockNobodyOut();
    void slowCrowdGivesWay_data();
    void slowCrowdGivesWay();
    void floodsLockNobodyOut_data();
    void floodsLockNobodyOut();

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
    QTest::addColumn<QString>("outcome"); // how its log line ends
    const auto b = [](Behaviour x) { return int(x); };
    QTest::newRow("request never sent") << QStringList{u"--request-seconds"_s, u"0.5"_s}
                                        << b(Behaviour::Silent) << u"request-timeout: 0 of 8 bytes"_s;
    QTest::newRow("request dripped") << QStringList{u"--request-seconds"_s, u"0.5"_s} << b(Behaviour::Drip)
                                     << u"request-timeout: 3 of 8 bytes"_s;
    QTest::newRow("file not taken") << QStringList{u"--min-rate"_s, u"65536"_s, u"--rate-window-seconds"_s,
                                                   u"0.5"_s}
                                    << b(Behaviour::TakeNone) << u"too-slow: below 65536 bytes a second"_s;
    QTest::newRow("file not read for a while")
        << QStringList{u"--stall-seconds"_s, u"0.5"_s, u"--min-rate"_s, u"0"_s} << b(Behaviour::TakeNone)
        << u"stalled: took nothing for 0."_s;
    QTest::newRow("connection over its time")
        << QStringList{u"--max-seconds"_s, u"1"_s, u"--min-rate"_s, u"0"_s} << b(Behaviour::Nibble)
        << u"deadline"_s;
}

void TestUpdateServer::limits()
{
    QFETCH(QStringList, options);
    QFETCH(int, behaviour);
    QFETCH(QString, outcome);
    UpdateServer server(options);
    server.put(u"program/107"_s, bigFile(16 * 1024 * 1024));
    server.put(u"program/108"_s, "small");

    const QHostAddress mine(u"127.0.4.1"_s);
    QTcpSocket client;
    client.bind(mine);
    client.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
    client.setReadBufferSize(16 * 1024);
    client.connectToHost(u"127.0.0.1"_s, server.port());
    QVERIFY(client.waitForConnected(5000));
    QTimer pace;
    qsizetype dripped = 0;
    const QByteArray request = MakeRequest(kKindProgram, 107);
    switch (Behaviour(behaviour)) {
    case Behaviour::Silent:
        break;
    case Behaviour::Drip:
        connect(&pace, &QTimer::timeout, &client, [&] {
            if (dripped < request.size())
                client.write(request.mid(dripped++, 1));
        });
        pace.start(150);
        break;
    case Behaviour::TakeNone:
        client.write(request);
        break;
    case Behaviour::Nibble:
        client.write(request);
        connect(&pace, &QTimer::timeout, &client, [&] { client.read(16 * 1024); });
        pace.start(100);
        break;
    }
    // One line for the client, naming how it ended and why.
    const QString from = mine.toString() + u':' + QString::number(client.localPort()) + u' ';
    QString line;
    QTRY_VERIFY_WITH_TIMEOUT(!(line = server.log().filter(from).join(u'\n')).isEmpty(), 10000);
    QVERIFY2(line.contains(u' ' + outcome), qPrintable(line));
    // Others are served meanwhile.
    QCOMPARE(fetch(server.port(), kKindProgram, 108), MakeAnswerHeader(5) + "small");
}

void TestUpdateServer::makeRoom_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("from"); // the newcomer's address, a letter as in held
    QTest::addColumn<int>("perAddress");
    QTest::addColumn<int>("maxConnections");
    QTest::addColumn<QString>("strikes"); // "a:3": three recent strikes against a
    QTest::addColumn<int>("kind");        // RoomChoice::Kind
    QTest::addColumn<int>("displaced");   // index into held
    const int free = int(RoomChoice::Kind::Free);
    const int displace = int(RoomChoice::Kind::Displace);
    const int refuse = int(RoomChoice::Kind::Refuse);

    QTest::newRow("below both caps") << u"a:idle:5000 b:idle:9000"_s << u"a"_s << 2 << 100 << QString()
                                     << free << -1;
    // At the newcomer's address's cap: only that address's own idle or slow ones.
    QTest::newRow("at its cap: its idle one")
        << u"a:normal:9000 a:idle:100"_s << u"a"_s << 2 << 100 << QString() << displace << 1;
    QTest::newRow("at its cap: idle before slow")
        << u"a:slow:9000 a:idle:100"_s << u"a"_s << 2 << 100 << QString() << displace << 1;
    QTest::newRow("at its cap: the longest-idle")
        << u"a:idle:100 a:idle:4000 a:idle:2000"_s << u"a"_s << 3 << 100 << QString() << displace << 1;
    QTest::newRow("at its cap: the longest-running slow reader")
        << u"a:slow:1000 a:slow:9000 a:slow:5000 a:normal:20000"_s << u"a"_s << 4 << 100 << QString()
        << displace << 1;
    QTest::newRow("at its cap: readers at a normal pace keep their places")
        << u"a:normal:100 a:normal:200"_s << u"a"_s << 2 << 100 << QString() << refuse << -1;
    QTest::newRow("at its cap: other addresses' idle and slow ones stay")
        << u"b:idle:5000 a:normal:100 b:slow:9000 a:normal:200"_s << u"a"_s << 2 << 100 << QString() << refuse
        << -1;
    QTest::newRow("at its cap with the server full: its own idle one")
        << u"b:idle:9000 a:idle:100 a:normal:1"_s << u"a"_s << 2 << 3 << QString() << displace << 1;
    // The server full: addresses that hold more than the newcomer's, the one that holds the most first.
    QTest::newRow("server full: from the address that holds the most")
        << u"a:idle:9000 b:idle:100 b:idle:200"_s << u"c"_s << 16 << 3 << QString() << displace << 2;
    QTest::newRow("server full: idle or slow before a normal pace")
        << u"a:normal:100 a:normal:200 a:normal:300 b:slow:100 b:slow:50"_s << u"c"_s << 16 << 5 << QString()
        << displace << 3;
    QTest::newRow("server full: the longest-running slow reader")
        << u"b:slow:100 a:slow:900 b:slow:700 a:slow:300"_s << u"c"_s << 16 << 4 << QString() << displace
        << 1;
    QTest::newRow("server full: the newest at a normal pace, two places ahead")
        << u"a:normal:100 a:normal:300 a:normal:50 a:normal:200"_s << u"b"_s << 16 << 4 << QString()
        << displace << 2;
    QTest::newRow("server full: a normal pace one place ahead stays")
        << u"a:normal:100 b:normal:200"_s << u"c"_s << 16 << 2 << QString() << refuse << -1;
    QTest::newRow("server full: its own idle one")
        << u"a:idle:9000 b:normal:1 b:normal:2"_s << u"a"_s << 16 << 3 << QString() << displace << 0;
    QTest::newRow("server full: the newcomer's address holds the most")
        << u"a:idle:100 b:slow:200 c:normal:1 c:normal:2"_s << u"c"_s << 16 << 4 << QString() << refuse << -1;
    QTest::newRow("server full: strikes weigh an address")
        << u"a:idle:100 a:idle:200 b:idle:300 b:idle:400"_s << u"c"_s << 16 << 4 << u"a:3"_s << displace << 1;
}

void TestUpdateServer::makeRoom()
{
    QFETCH(QString, held);
    QFETCH(QString, from);
    QFETCH(int, perAddress);
    QFETCH(int, maxConnections);
    QFETCH(QString, strikes);
    QFETCH(int, kind);
    QFETCH(int, displaced);
    QHash<QHostAddress, double> weights;
    for (const QString& item : strikes.split(u' ', Qt::SkipEmptyParts))
        weights.insert(letterAddress(item[0]), item.sliced(2).toDouble());
    const RoomChoice choice =
        MakeRoom(places(held), letterAddress(from[0]), perAddress, maxConnections, weights);
    QCOMPARE(int(choice.kind), kind);
    QCOMPARE(choice.displaced, qsizetype(displaced));
    QCOMPARE(choice.why.isEmpty(), kind == int(RoomChoice::Kind::Free));
}

void TestUpdateServer::capsMakeRoom_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("before"); // where the idle connections that fill the cap come from
    QTest::addColumn<QString>("why");
    QTest::newRow("at the cap per address")
        << QStringList{u"--per-address"_s, u"2"_s, u"--request-seconds"_s, u"60"_s} << u"127.0.4.1"_s
        << u"its address at its cap of 2"_s;
    QTest::newRow("at the cap in all")
        << QStringList{u"--max-connections"_s, u"2"_s, u"--request-seconds"_s, u"60"_s} << u"127.0.5.1"_s
        << u"the server full (2 connections"_s;
}

void TestUpdateServer::capsMakeRoom()
{
    // Two idle connections fill the cap; a newcomer from 127.0.4.1 takes the place of the one that
    // has waited the longest, and is served.
    QFETCH(QStringList, options);
    QFETCH(QString, before);
    QFETCH(QString, why);
    UpdateServer server(options);
    server.put(u"program/108"_s, "small");
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 2; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->bind(QHostAddress(before));
        idle.back()->connectToHost(u"127.0.0.1"_s, server.port());
        QVERIFY(idle.back()->waitForConnected(5000));
        QTest::qWait(100); // the first one waits the longest
    }
    const QHostAddress mine(u"127.0.4.1"_s);
    QCOMPARE(fetch(server.port(), kKindProgram, 108, mine), MakeAnswerHeader(5) + "small");
    QStringList lines;
    QTRY_COMPARE_WITH_TIMEOUT((lines = server.log().filter(u" displaced: "_s)).size(), 1, 5000);
    const QString& line = lines.first();
    QVERIFY2(line.contains(u' ' + before + u':' + QString::number(idle[0]->localPort()) + u' '),
             qPrintable(line));
    QVERIFY2(line.contains(u"displaced: idle: 0 of 8 bytes of its request in "_s) &&
                 line.contains(u"; for 127.0.4.1:"_s) && line.contains(why),
             qPrintable(line));
    QCOMPARE(server.log().filter(u" refused"_s), QStringList{});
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

void TestUpdateServer::floodsLockNobodyOut_data()
{
    // Each flood comes back as soon as the server closes one of its connections. The client fetches
    // the 40 MB file three times, 2.5 s apart, from 127.0.0.1.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("connections");
    QTest::addColumn<QString>("from");  // "127.0.0.1", or "127.0.8.1/63" for 63 addresses from there
    QTest::addColumn<int>("lifeMinMs"); // > 0: its connections close by themselves and come back
    QTest::addColumn<int>("lifeMaxMs");
    QTest::addColumn<int>("settleMs");    // after they are all connected, before the client comes
    QTest::addColumn<QStringList>("why"); // what a displaced line of the flood says
    const auto w = [](FloodPlan::Way x) { return int(x); };
    QTest::newRow("idle, from the client's own address")
        << QStringList{} << w(FloodPlan::Way::Silent) << 16 << u"127.0.0.1"_s << 0 << 0 << 500
        << QStringList{u"displaced: idle: 0 of 8 bytes"_s, u"its address at its cap of 16"_s};
    // Twice as many as the address may hold, so that its places are never free for long.
    QTest::newRow("young: idle ones that come back every 0.3-1 s")
        << QStringList{} << w(FloodPlan::Way::Silent) << 32 << u"127.0.0.1"_s << 300 << 1000 << 500
        << QStringList{u"displaced: idle: 0 of 8 bytes"_s, u"its address at its cap of 16"_s};
    // Where the system does not tell what a client acknowledged (Windows), the server sees a
    // client take nothing only once the system's buffers are full, which takes Wine a few seconds.
    QTest::newRow("asking and reading nothing, back every 10-19 s")
        << QStringList{} << w(FloodPlan::Way::TakeNothing) << 16 << u"127.0.0.1"_s << 10000 << 19000 << 5000
        << QStringList{u"displaced: slow: took nothing for "_s, u"its address at its cap of 16"_s};
    QTest::newRow("reading just above the slow rate in every place")
        << QStringList{u"--max-connections"_s, u"48"_s} << w(FloodPlan::Way::Read) << 48 << u"127.0.6.1/3"_s
        << 0 << 0 << 1000
        << QStringList{u" bytes a second; for 127.0.0.1:"_s,
                       u"the server full (48 connections, 16 from its address, 0 from the newcomer's)"_s};
    QTest::newRow("1,000 idle from 63 other addresses")
        << QStringList{} << w(FloodPlan::Way::Silent) << 63 * 16 << u"127.0.8.1/63"_s << 0 << 0 << 1000
        << QStringList{u"displaced: idle: 0 of 8 bytes"_s,
                       u"the server full (1000 connections, 16 from its address"_s};
}

void TestUpdateServer::floodsLockNobodyOut()
{
    QFETCH(QStringList, options);
    QFETCH(int, way);
    QFETCH(int, connections);
    QFETCH(QString, from);
    QFETCH(int, lifeMinMs);
    QFETCH(int, lifeMaxMs);
    QFETCH(int, settleMs);
    QFETCH(QStringList, why);
    AllowManyOpenFiles();
    UpdateServer server(options);
    const QByteArray program = bigFile(40'000'000);
    server.put(u"program/107"_s, program);

    FloodPlan plan;
    plan.way = FloodPlan::Way(way);
    plan.connections = connections;
    const QStringList range = from.split(u'/');
    plan.from = ConsecutiveAddresses(QHostAddress(range[0]), range.value(1, u"1"_s).toInt());
    plan.lifeMinMs = lifeMinMs;
    plan.lifeMaxMs = lifeMaxMs;
    // Just above the server's slow rate of 128 KiB/s: 16 KiB every 100 ms.
    plan.biteBytes = 16 * 1024;
    plan.biteMs = 100;
    plan.kind = kKindProgram;
    plan.version = 107;
    Flood flood(server.port(), plan);
    // As many as the server holds of them (16 an address, 1000 or --max-connections in all).
    const int cap = int(options.indexOf(u"--max-connections"_s)) >= 0
                        ? options.value(options.indexOf(u"--max-connections"_s) + 1).toInt()
                        : 1000;
    const int held = std::min({connections, cap, 16 * int(plan.from.size())});
    QVERIFY2(flood.WaitUntilConnected(held, 30000),
             qPrintable(u"%1 of %2 connected"_s.arg(flood.Connected()).arg(held)));
    QTest::qWait(settleMs);

    QTemporaryDir dir;
    MessageRecorder messages;
    update::DownloadJob job = programDownload(server.port());
    job.path = dir.filePath(u"program"_s);
    QStringList times;
    for (int fetch = 0; fetch < 3; ++fetch) {
        if (fetch > 0)
            QTest::qWait(2500);
        QElapsedTimer t;
        t.start();
        const bool done = update::DownloadFile(job);
        QVERIFY2(done, qPrintable(u"fetch %1: "_s.arg(fetch + 1) + messages.texts().join(u'\n') + u'\n' +
                                  server.log().filter(u"127.0.0.1:"_s).mid(0, 20).join(u'\n')));
        QVERIFY(ReadFile(job.path) == program);
        times << QString::number(t.elapsed());
    }
    qInfo("3 of 3 fetches of the 40 MB file beside %d connections (%s ms); the flood connected %d times, "
          "closed by the server %d times",
          connections, qPrintable(times.join(u", "_s)), flood.Connects(), flood.ClosedByServer());

    // The flood made room, and its lines say why and for whom.
    QStringList displaced = server.log().filter(u" displaced: "_s).filter(u"; for 127.0.0.1:"_s);
    for (const QString& part : why)
        displaced = displaced.filter(part);
    QVERIFY2(!displaced.isEmpty(), qPrintable(server.log().filter(u" displaced"_s).mid(0, 5).join(u'\n')));
}

QTEST_GUILESS_MAIN(TestUpdateServer)
#include "tst_updateserver.moc"
