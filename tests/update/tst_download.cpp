// One download over the update protocol: blocks, progress, the failure rows with their messages,
// temporary files that never take the real name, and the signature check.
#include "UpdateTestSupport.h"
#include "support/TestSupport.h"
#include "update/Download.h"
#include "update/UpdateMessages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using namespace keld;
using namespace keld::test;
using namespace keld::update;
using namespace Qt::StringLiterals;

// The script column of failures_data() carries this type through QTest's table, which needs it
// known to Qt's meta-type system. The macro specialises a Qt template, so it has to stand outside
// every namespace.
Q_DECLARE_METATYPE(ScriptedServer::Script)

namespace {

// Repeatable content in which a lost, repeated or swapped block shows. i * 7 alone would repeat
// every 256 bytes and make all 1,024-byte blocks look alike; i / 251 shifts the pattern, so byte 0
// is 0 while byte 1024 is (7168 + 4) & 0xFF = 4.
QByteArray programBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

// Pushes the bytes out instead of leaving them in the socket's buffer, so that a pause after the
// call separates two pieces on the wire. The result of the wait is ignored, as some scripts go on
// sending to a client that may already have hung up.
void send(QTcpSocket& s, const QByteArray& bytes)
{
    s.write(bytes);
    s.waitForBytesWritten(5000);
}

} // namespace

class TestDownload : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void blocksWrittenWhole();
    void progressMovesOnSplitBlocks();
    void headerSplitByTheNetwork();
    void failures_data();
    void failures();
    void trickleEndsLikeAStall();
    void signatures_data();
    void signatures();
    void keptSignatureChecksAgain();
    void keptSignature_data();
    void keptSignature();

private:
    DownloadJob job(quint16 port, int version = 107) const;
    // Folders are listed too and the names come sorted, so comparing with a fixed list catches a
    // leftover temporary file as well as a stray folder.
    QStringList entries() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Started once and shared by the whole run, so files put on it outlive a test. The tests
    // therefore put them under different versions or names.
    std::unique_ptr<UpdateServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MessageRecorder> m_messages;
    // A second key pair, for signatures that DemoPublicKey() must not accept. Its secret key is
    // used by path later on, so it belongs in m_keys, which lives as long as the test object, and
    // not in m_dir, which is replaced for each row.
    KeyPair m_other;
    QTemporaryDir m_keys;
};

void TestDownload::initTestCase()
{
    m_server = std::make_unique<UpdateServer>();
    m_other = MakeKeyPair(m_keys.path());
}

// QTest calls this before every row of a table as well as before each plain test, so no row sees
// the files or messages of another.
void TestDownload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_messages = std::make_unique<MessageRecorder>();
}

void TestDownload::cleanup()
{
    m_messages.reset();
    m_dir.reset();
}

// The usual job, in which the tests then change single fields. It reads m_dir, so it can be called
// only between init() and cleanup(). The 500 ms stall limit keeps the rows short in which the
// server falls silent.
DownloadJob TestDownload::job(quint16 port, int version) const
{
    DownloadJob s;
    s.host = u"127.0.0.1"_s;
    s.port = port;
    s.kind = kKindProgram;
    s.version = version;
    s.path = m_dir->filePath(u"KEL"_s);
    s.verify = true;
    s.publicKey = DemoPublicKey();
    s.stallMs = 500;
    return s;
}

void TestDownload::blocksWrittenWhole()
{
    const QByteArray program = programBytes(2500);
    // The signed comment names the version that job() requests by default. Checking is on, so
    // another number here would make the download fail.
    m_server->put(u"program/107"_s, program, "kind:2223 version:107");
    QList<qint64> blocks;
    DownloadHooks hooks;
    hooks.blockWritten = [&](qint64 n) { blocks << n; };
    QVERIFY(DownloadFile(job(m_server->port()), hooks));
    // 2500 = 1024 + 1024 + 452: the hook is told the size of each block, and the last one is
    // short.
    QCOMPARE(blocks, (QList<qint64>{1024, 1024, 452}));
    QCOMPARE(ReadFile(m_dir->filePath(u"KEL"_s)), program);
    QCOMPARE(entries(), (QStringList{u"KEL"_s, u"KEL.minisig"_s}));
    QCOMPARE(m_messages->texts(), QStringList{});
}

void TestDownload::progressMovesOnSplitBlocks()
{
    // 2,500 bytes in pieces of 700: the first and second blocks and the last one arrive in two
    // pieces each, and the bar moves after every piece that leaves its block incomplete.
    const QByteArray program = programBytes(2500);
    ScriptedServer server([program](QTcpSocket& s, quint16, quint16) {
        send(s, MakeAnswerHeader(2500));
        // The pieces hold 700, 700, 700 and 400 bytes, as mid() stops at the end of the data.
        for (int at = 0; at < program.size(); at += 700) {
            // The pause comes before the first piece too, to keep it from arriving together with
            // the header.
            QThread::msleep(60);
            send(s, program.mid(at, 700));
        }
    });
    DownloadJob s = job(server.port());
    s.verify = false;
    s.stallMs = 5000;
    QList<int> positions;
    DownloadHooks hooks;
    hooks.progress = [&](int p) { positions << p; };
    QVERIFY(DownloadFile(s, hooks));
    // 700, 1400 and 2100 of 2500 bytes give 28, 56 and 84 percent. The last 400 bytes complete the
    // final block, so they add no fourth position.
    QCOMPARE(positions, (QList<int>{28, 56, 84}));
    QCOMPARE(ReadFile(s.path), program);
}

void TestDownload::headerSplitByTheNetwork()
{
    const QByteArray program = programBytes(100);
    ScriptedServer server([program](QTcpSocket& s, quint16, quint16) {
        const QByteArray header = MakeAnswerHeader(100);
        send(s, header.left(3));
        QThread::msleep(60);
        // The first body bytes come in the same piece as the end of the header. They have to be
        // kept as content when the header is put together.
        send(s, header.mid(3) + program);
    });
    DownloadJob s = job(server.port());
    s.verify = false;
    QVERIFY(DownloadFile(s));
    QCOMPARE(ReadFile(s.path), program);
}

// An empty messages list means that the download fails silently, not that it succeeds: failures()
// expects failure from every row.
void TestDownload::failures_data()
{
    QTest::addColumn<ScriptedServer::Script>("script");
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<bool>("missingFolder");
    QTest::addColumn<QStringList>("messages");

    using Script = ScriptedServer::Script;
    // A complete and correct answer, so that the missing folder alone makes its row fail.
    const Script full = [](QTcpSocket& s, quint16, quint16) {
        send(s, MakeAnswerHeader(2500) + programBytes(2500));
    };
    // The empty script keeps failures() from starting a server. Such a row must also set
    // unreachable, since the port is otherwise taken from that server.
    QTest::newRow("server unreachable") << Script() << true << false << QStringList{msg::ServerUnreachable()};
    QTest::newRow("short header") << Script([](QTcpSocket& s, quint16, quint16) {
        send(s, MakeAnswerHeader(2500).left(5));
    }) << false << false << QStringList{};
    // Holding the connection open sets this apart from the row before: the client sees no close
    // and has to end on its own stall limit.
    QTest::newRow("short header, then silence") << Script([](QTcpSocket& s, quint16, quint16) {
        send(s, MakeAnswerHeader(2500).left(5));
        s.waitForDisconnected(5000); // until the client has given up
    }) << false << false << QStringList{};
    // The last four bytes, C4 09 00 00, are 2500 in little-endian order and match the body, so the
    // row turns on the words before them and not on the size.
    QTest::newRow("foreign signature words") << Script([](QTcpSocket& s, quint16, quint16) {
        send(s, QByteArray::fromHex("fefa3608c4090000") + programBytes(2500));
    }) << false << false << QStringList{};
    QTest::newRow("size 0") << Script([](QTcpSocket& s, quint16, quint16) { send(s, MakeAnswerHeader(0)); })
                            << false << false << QStringList{msg::FileNotFound()};
    QTest::newRow("announced size above the cap") << Script([](QTcpSocket& s, quint16, quint16) {
        send(s, MakeAnswerHeader(kMaxFileSize + 1) + programBytes(2500));
    }) << false << false << QStringList{};
    QTest::newRow("destination cannot be created")
        << full << false << true << QStringList{msg::CloseRunningPrograms()};
    // 1,500 bytes are one whole block and 476 bytes of the second.
    QTest::newRow("server closes early") << Script([](QTcpSocket& s, quint16, quint16) {
        send(s, MakeAnswerHeader(2500) + programBytes(1500));
    }) << false << false << QStringList{};
    // 2,100 bytes are two whole blocks and 52 of the 452 bytes of the last, so the break falls in
    // the short block.
    QTest::newRow("server closes inside a block") << Script([](QTcpSocket& s, quint16, quint16) {
        send(s, MakeAnswerHeader(2500) + programBytes(2100));
    }) << false << false << QStringList{};
    QTest::newRow("server stalls") << Script([](QTcpSocket& s, quint16, quint16) {
        send(s, MakeAnswerHeader(2500) + programBytes(1500));
        s.waitForDisconnected(5000); // until the client has given up
    }) << false << false << QStringList{};
}

void TestDownload::failures()
{
    QFETCH(ScriptedServer::Script, script);
    QFETCH(bool, unreachable);
    QFETCH(bool, missingFolder);
    QFETCH(QStringList, messages);

    std::unique_ptr<ScriptedServer> server;
    if (script)
        server = std::make_unique<ScriptedServer>(script);
    DownloadJob s = job(unreachable ? ClosedPort() : server->port());
    s.verify = false;
    if (missingFolder)
        s.path = m_dir->filePath(u"missing/KEL"_s);
    // An older program file already there keeps its name and content.
    WriteFile(m_dir->filePath(u"KEL"_s), "old");

    QVERIFY(!DownloadFile(s));
    QCOMPARE(m_messages->texts(), messages);
    // The exact list rules out a leftover temporary file, a signature file and a newly created
    // "missing" folder.
    QCOMPARE(entries(), QStringList{u"KEL"_s});
    QCOMPARE(ReadFile(m_dir->filePath(u"KEL"_s)), QByteArray("old"));
}

void TestDownload::trickleEndsLikeAStall()
{
    // A byte every 20 ms never lets the stall limit run out; the floor under the average rate ends
    // the download instead, as a stall would. (After 5 s the rest comes at once, so a download
    // without the floor ends too, and in success.)
    const QByteArray program = programBytes(2500);
    ScriptedServer server([program](QTcpSocket& s, quint16, quint16) {
        send(s, MakeAnswerHeader(2500));
        QElapsedTimer trickling;
        trickling.start();
        // The state check ends the script once the client has hung up, which is the expected
        // course.
        for (qsizetype at = 0; at < program.size() && s.state() == QAbstractSocket::ConnectedState; ++at) {
            if (trickling.elapsed() > 5000) {
                send(s, program.mid(at));
                break;
            }
            send(s, program.mid(at, 1));
            QThread::msleep(20);
        }
    });
    DownloadJob s = job(server.port());
    s.verify = false;
    s.stallMs = 500;
    // One byte per 20 ms is at most 50 bytes in the 1,000 ms window, far below this floor, while
    // the gaps stay well under the 500 ms stall limit.
    s.minRate = 1024;
    s.rateWindowMs = 1000;
    WriteFile(m_dir->filePath(u"KEL"_s), "old");

    QVERIFY(!DownloadFile(s));
    QCOMPARE(m_messages->texts(), QStringList{});
    QCOMPARE(entries(), QStringList{u"KEL"_s});
    QCOMPARE(ReadFile(m_dir->filePath(u"KEL"_s)), QByteArray("old"));
}

// Each row has its own version because m_server keeps the files of earlier rows. The messages
// column also decides the outcome: signatures() takes an empty list as success and a filled one as
// failure.
void TestDownload::signatures_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("signedComment"); // empty: no signature on the server
    QTest::addColumn<bool>("alterAfterSigning");
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QStringList>("messages");
    const QStringList bad{msg::SignatureInvalid()};
    QTest::newRow("good") << 201 << QByteArray("kind:2223 version:201") << false << false << false << true
                          << QStringList{};
    QTest::newRow("good, legacy") << 202 << QByteArray("kind:2223 version:202") << false << false << true
                                  << true << QStringList{};
    QTest::newRow("altered file") << 203 << QByteArray("kind:2223 version:203") << true << false << false
                                  << true << bad;
    // The key and the version are right and the bytes unaltered, so a check of the signature alone
    // would accept this file; the kind in the signed comment has to be compared as well.
    QTest::newRow("signature of the updater kind")
        << 204 << QByteArray("kind:2200 version:204") << false << false << false << true << bad;
    QTest::newRow("signature of another version")
        << 205 << QByteArray("kind:2223 version:106") << false << false << false << true << bad;
    QTest::newRow("another key") << 206 << QByteArray("kind:2223 version:206") << false << true << false
                                 << true << bad;
    QTest::newRow("missing signature")
        << 207 << QByteArray() << false << false << false << true << QStringList{msg::SignatureMissing()};
    // A missing signature matters only while checking is on: this download succeeds and leaves no
    // signature file.
    QTest::newRow("checking off, no signature")
        << 208 << QByteArray() << false << false << false << false << QStringList{};
}

void TestDownload::signatures()
{
    QFETCH(int, version);
    QFETCH(QByteArray, signedComment);
    QFETCH(bool, alterAfterSigning);
    QFETCH(bool, otherKey);
    QFETCH(bool, legacy);
    QFETCH(bool, verify);
    QFETCH(QStringList, messages);

    const QByteArray program = programBytes(3000);
    // Put without a comment, the file has no signature yet. Sign() works on the returned path,
    // with the key and the format the row asks for.
    const QString served = m_server->put(u"program/%1"_s.arg(version), program);
    if (!signedComment.isEmpty())
        Sign(served, signedComment, otherKey ? m_other.secretKeyPath : DemoSecretKeyPath(), legacy);
    // This has to follow Sign(), or the signature would cover the changed bytes. Byte 10 goes from
    // 70 (10 * 7 + 0) to 'X', 88, and the length stays 3,000, so the size does not give the change
    // away.
    if (alterAfterSigning)
        WriteFile(served, QByteArray(program).replace(10, 1, "X"));
    WriteFile(m_dir->filePath(u"KEL"_s), "old");

    DownloadJob s = job(m_server->port(), version);
    s.verify = verify;
    const bool good = messages.isEmpty();
    QCOMPARE(DownloadFile(s), good);
    QCOMPARE(m_messages->texts(), messages);
    QCOMPARE(ReadFile(s.path), good ? program : QByteArray("old"));
    QStringList expected{u"KEL"_s};
    // The signature stays beside the file only after a checked, successful download.
    if (good && verify)
        expected << u"KEL.minisig"_s;
    QCOMPARE(entries(), expected);
}

void TestDownload::keptSignatureChecksAgain()
{
    const QByteArray updater = programBytes(1500);
    m_server->put(u"updater/Zrrn.exe"_s, updater, "kind:2200 version:0");
    DownloadJob s = job(m_server->port(), 0);
    s.kind = kKindUpdater;
    s.path = m_dir->filePath(u"Zrrn.exe"_s);
    s.permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QVERIFY(DownloadFile(s));
    // 0x7000 covers the three owner bits requested above: 0x4000, 0x2000 and 0x1000. Qt also
    // reports bits for the current user, the group and others, which the job does not set, so the
    // full values could differ.
    QCOMPARE(QFile::permissions(s.path) & 0x7000, s.permissions & 0x7000);
    // Uses the signature that the download left beside the file, so the updater can be checked
    // again without asking the server.
    QVERIFY(HasGoodSignature(s.path, DemoPublicKey(), kKindUpdater, 0));
}

void TestDownload::keptSignature_data()
{
    // The kept updater as it lies in the cache, checked the way the update dialog does before
    // every run: as the updater kind, version 0.
    QTest::addColumn<QByteArray>("signedComment"); // empty: no signature kept
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<bool>("alterAfterSigning");
    QTest::addColumn<bool>("good");
    QTest::newRow("good") << QByteArray("kind:2200 version:0") << false << false << true;
    // Key and version are right here; the kind alone has to make the check fail.
    QTest::newRow("signed as the program") << QByteArray("kind:2223 version:0") << false << false << false;
    QTest::newRow("signed for another version")
        << QByteArray("kind:2200 version:107") << false << false << false;
    QTest::newRow("another key") << QByteArray("kind:2200 version:0") << true << false << false;
    QTest::newRow("altered file") << QByteArray("kind:2200 version:0") << false << true << false;
    QTest::newRow("missing signature") << QByteArray() << false << false << false;
}

void TestDownload::keptSignature()
{
    QFETCH(QByteArray, signedComment);
    QFETCH(bool, otherKey);
    QFETCH(bool, alterAfterSigning);
    QFETCH(bool, good);
    const QByteArray updater = programBytes(1500);
    const QString path = m_dir->filePath(u"Zrrn.exe"_s);
    WriteFile(path, updater);
    if (!signedComment.isEmpty())
        Sign(path, signedComment, otherKey ? m_other.secretKeyPath : DemoSecretKeyPath());
    // Appended after signing, the extra byte makes 1,501 bytes, so the length changes too, unlike
    // in signatures().
    if (alterAfterSigning)
        WriteFile(path, updater + "x");
    QCOMPARE(HasGoodSignature(path, DemoPublicKey(), kKindUpdater, 0), good);
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
