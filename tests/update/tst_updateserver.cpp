// The update server tool: what it serves from its folder, several clients at once, one log line
// per request.
#include "UpdateTestSupport.h"
#include "update/UpdateProtocol.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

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

QTEST_GUILESS_MAIN(TestUpdateServer)
#include "tst_updateserver.moc"
