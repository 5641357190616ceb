// The update protocol's byte layouts, the hand-off file, the download target and the floor under a
// transfer's rate, as pure functions.
#include "update/RateFloor.h"
#include "update/UpdateProtocol.h"

#include <QTest>

using namespace keld::update;
using namespace Qt::StringLiterals;

// Compares the results of the update functions with bytes and numbers written out by hand, so a
// mistake made alike in a maker and its parser still shows. Each function ending in _data fills a
// table, and Qt runs the function of the same name once per row. Parsers are given damaged input
// as well, and the answer header and hand-off are checked in both directions. The tests share no
// state; rateFloor() builds a new RateFloor for each row, since that object judges a whole series
// of notes.
class TestUpdateProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void request_data();
    void request();
    void parseRequest_data();
    void parseRequest();
    void answerHeader_data();
    void answerHeader();
    void progress_data();
    void progress();
    void targetPath_data();
    void targetPath();
    void handOff_data();
    void handOff();
    void rateFloor_data();
    void rateFloor();
};

void TestUpdateProtocol::request_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("bytes");
    // A request is 8 bytes: the fixed fe fa 35 08, then kind and version as little-endian 16-bit
    // words. 2200 is 0x0898, hence 98 08. fromHex() skips the blanks.
    QTest::newRow("updater carries 00 00") << 2200 << 0 << QByteArray::fromHex("fefa3508 9808 0000");
    QTest::newRow("program 107 carries 6B 00") << 2223 << 107 << QByteArray::fromHex("fefa3508 af08 6b00");
    QTest::newRow("program 106") << 2223 << 106 << QByteArray::fromHex("fefa3508 af08 6a00");
    QTest::newRow("updater signature") << 2201 << 0 << QByteArray::fromHex("fefa3508 9908 0000");
    QTest::newRow("program signature") << 2224 << 107 << QByteArray::fromHex("fefa3508 b008 6b00");
    // 0x1012C loses its top bit and goes out as 0x012C, bytes 2c 01; MakeRequest() does not reject
    // it.
    QTest::newRow("version above 16 bits keeps its low 16")
        << 2223 << 0x1012C << QByteArray::fromHex("fefa3508 af08 2c01");
    QTest::newRow("little-endian two-byte version")
        << 2223 << 0x1234 << QByteArray::fromHex("fefa3508 af08 3412");
}

void TestUpdateProtocol::request()
{
    QFETCH(int, kind);
    QFETCH(int, version);
    QFETCH(QByteArray, bytes);
    QCOMPARE(MakeRequest(quint16(kind), version).toHex(' '), bytes.toHex(' '));
}

void TestUpdateProtocol::parseRequest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("version");
    QTest::newRow("program 107") << QByteArray::fromHex("fefa3508af086b00") << true << 2223 << 107;
    // The version is unsigned: read as a signed word, ff ff would come out as -1.
    QTest::newRow("highest version") << QByteArray::fromHex("fefa3508af08ffff") << true << 2223 << 65535;
    QTest::newRow("first word wrong") << QByteArray::fromHex("fafe3508af086b00") << false << 0 << 0;
    QTest::newRow("second word wrong") << QByteArray::fromHex("fefa0835af086b00") << false << 0 << 0;
    QTest::newRow("seven bytes") << QByteArray::fromHex("fefa3508af086b") << false << 0 << 0;
    // The length must be exactly 8, so a surplus byte is refused and not ignored.
    QTest::newRow("nine bytes") << QByteArray::fromHex("fefa3508af086b0000") << false << 0 << 0;
}

void TestUpdateProtocol::parseRequest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(int, version);
    const auto r = ParseRequest(bytes);
    QCOMPARE(r.has_value(), valid);
    // An empty result must not be dereferenced. The parentheses around Request{...} keep its comma
    // from splitting the macro's arguments.
    if (valid)
        QCOMPARE(*r, (Request{quint16(kind), quint16(version)}));
}

void TestUpdateProtocol::answerHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("size");
    // After the same four opening bytes comes the size as a little-endian 32-bit number: 2500 is
    // 0x09C4, hence c4 09 00 00.
    QTest::newRow("2500 bytes") << QByteArray::fromHex("fefa3508c4090000") << true << 2500u;
    // Size 0 is a valid header, distinct from a failed parse, so callers have to test for a value
    // and not for a nonzero size.
    QTest::newRow("none") << QByteArray::fromHex("fefa350800000000") << true << 0u;
    QTest::newRow("largest, unsigned") << QByteArray::fromHex("fefa3508ffffffff") << true << 0xFFFFFFFFu;
    QTest::newRow("foreign first word") << QByteArray::fromHex("fefb3508c4090000") << false << 0u;
    QTest::newRow("foreign second word") << QByteArray::fromHex("fefa3608c4090000") << false << 0u;
    QTest::newRow("words big-endian") << QByteArray::fromHex("fafe0835c4090000") << false << 0u;
    QTest::newRow("short") << QByteArray::fromHex("fefa3508c409") << false << 0u;
    QTest::newRow("empty") << QByteArray() << false << 0u;
}

void TestUpdateProtocol::answerHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(quint32, size);
    const auto parsed = ParseAnswerHeader(bytes);
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(*parsed, size);
        QCOMPARE(MakeAnswerHeader(size), bytes);
    }
}

void TestUpdateProtocol::progress_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("percent");
    QTest::newRow("rounded down") << 700ll << 2500ll << 28;
    // 2499 of 2500 is 99.96 percent and must give 99: 100 is kept for a complete transfer.
    QTest::newRow("just below the end") << 2499ll << 2500ll << 99;
    QTest::newRow("all") << 2500ll << 2500ll << 100;
    QTest::newRow("nothing") << 0ll << 2500ll << 0;
    // 200 MiB times 100 is 20,971,520,000, too large for 32 bits; the exact share is 78.125
    // percent, cut to 78.
    QTest::newRow("no overflow near the cap") << 200ll * 1024 * 1024 << 256ll * 1024 * 1024 << 78;
}

void TestUpdateProtocol::progress()
{
    QFETCH(qint64, received);
    QFETCH(qint64, size);
    QFETCH(int, percent);
    QCOMPARE(ProgressPercent(received, size), percent);
}

void TestUpdateProtocol::targetPath_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("target");
    // The target is the program's path without its last character, whatever that is, so it stays
    // in the same folder.
    QTest::newRow("windows") << u"C:\\Shop\\Client.exe"_s << u"C:\\Shop\\Client.ex"_s;
    QTest::newRow("linux, no extension") << u"/opt/keld/KELD"_s << u"/opt/keld/KEL"_s;
    QTest::newRow("korean folder") << u"/home/가맹점/KELD"_s << u"/home/가맹점/KEL"_s;
}

void TestUpdateProtocol::targetPath()
{
    QFETCH(QString, program);
    QFETCH(QString, target);
    QCOMPARE(DownloadTargetPath(program), target);
}

void TestUpdateProtocol::handOff_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii, no BOM, terminator or line end")
        << u"C:\\S\\K.ex"_s << QByteArray::fromHex("43003a005c0053005c004b002e0065007800");
    // U+AC00 is stored low byte first, as 00 ac.
    QTest::newRow("korean as UTF-16LE") << u"/가/K"_s << QByteArray::fromHex("2f0000ac2f004b00");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestUpdateProtocol::handOff()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QCOMPARE(HandOffContent(path).toHex(' '), bytes.toHex(' '));
    QCOMPARE(ParseHandOff(bytes), std::optional<QString>(path));
    // One byte more makes the length odd, which UTF-16 cannot have, so the parser must refuse it.
    QVERIFY(!ParseHandOff(bytes + 'x'));
}

using Notes = QList<std::pair<qint64, qint64>>; // (ms, total bytes) as a transfer reports them

void TestUpdateProtocol::rateFloor_data()
{
    // A floor of 1,000 bytes a second over a window of 1,000 ms.
    QTest::addColumn<qint64>("minRate");
    QTest::addColumn<Notes>("notes");
    QTest::addColumn<int>("failsAt"); // the first note answered false; -1: none
    // Builds running totals, one note every 100 ms, so index i stands for (i + 1) * 100 ms.
    const auto steady = [](qint64 bytesPer100ms, qint64 untilMs) {
        Notes n;
        for (qint64 ms = 100; ms <= untilMs; ms += 100)
            n.append({ms, ms / 100 * bytesPer100ms});
        return n;
    };
    QTest::newRow("fast") << 1000ll << steady(1000, 5000) << -1;
    // 100 bytes per 100 ms is exactly 1,000 a second; only a rate below the floor fails.
    QTest::newRow("exactly the floor") << 1000ll << steady(100, 5000) << -1;
    // Index 9 is the note at 1,000 ms, the first one judged: 20 bytes have arrived where 1,000 are
    // needed.
    QTest::newRow("a trickle, after the grace period") << 1000ll << steady(2, 5000) << 9;
    QTest::newRow("nothing within the grace period") << 1000ll << Notes{{500, 0}, {999, 0}} << -1;
    QTest::newRow("nothing at all") << 1000ll << Notes{{1000, 0}} << 0;
    Notes burstThenTrickle = steady(2, 3000);
    for (auto& [ms, total] : burstThenTrickle)
        total += 100000;
    // At 1,000 ms (index 9) the window still reaches back to the start and includes the burst. At
    // 1,100 ms (index 10) it starts at the 100 ms note, and only 20 bytes came since.
    QTest::newRow("a burst, then a trickle: fails once the burst left the window")
        << 1000ll << burstThenTrickle << 10;
    // A gap longer than the window is judged as well: 100 bytes in 6,600 ms is about 15 a second.
    QTest::newRow("reported seldom") << 1000ll << Notes{{400, 5000}, {7000, 5100}} << 1;
    // A minimum rate of 0 switches the floor off, even when nothing arrives.
    QTest::newRow("off") << 0ll << steady(0, 5000) << -1;
}

void TestUpdateProtocol::rateFloor()
{
    QFETCH(qint64, minRate);
    QFETCH(Notes, notes);
    QFETCH(int, failsAt);
    RateFloor floor(minRate, 1000);
    int failed = -1;
    // Stops at the first note answered false, so failed keeps that index and later notes are not
    // fed in.
    for (int i = 0; i < notes.size() && failed < 0; ++i)
        if (!floor.Note(notes[i].first, notes[i].second))
            failed = i;
    QCOMPARE(failed, failsAt);
}

QTEST_GUILESS_MAIN(TestUpdateProtocol)
#include "tst_updateprotocol.moc"
