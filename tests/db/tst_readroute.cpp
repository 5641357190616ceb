// Where the calls that only read are answered: the read server's settings, the WAL positions the
// replay check compares, and the choice after writes, failures and lag measurements.
#include "base/Settings.h"
#include "db/DbSettings.h"
#include "db/ReadRoute.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace keld;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// QFETCH and addColumn carry values through Qt's metatype system, so the three types used as
// columns of choice_data() have to be declared here, outside any namespace and before their first
// use.
Q_DECLARE_METATYPE(keld::ReadChoice)
Q_DECLARE_METATYPE(keld::ReadServerState)
Q_DECLARE_METATYPE(keld::WriteMark)

class TestReadRoute : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs each slot with the one of the same name ending in _data: the table is built
    // first, then the test runs once per row.
    void readConnection_data();
    void readConnection();
    void walPosition_data();
    void walPosition();
    void choice_data();
    void choice();
    void ownWriteWaitsForReplay();
    void writeWithoutPositionGoesByTime();
    void serverWithoutReplayStateGoesByTime();
    void laggingServerIsLeftUntilMeasuredBack();
    void failingServerPausesLongerEachTime();
};

// An empty expected string stands for having no read server at all. The rows set only what they
// are about; port, login and database in the expected strings come from the primary's settings as
// loaded.
void TestReadRoute::readConnection_data()
{
    QTest::addColumn<QStringList>("settings"); // key=value
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("password");
    const QString primary = u"DB_DRIVER=FreeTDS"_s;
    QTest::newRow("none") << QStringList{primary} << QString() << QString();
    QTest::newRow("server, the primary's port and login")
        << QStringList{primary, u"DB_READ_SERVER=standby.internal"_s}
        << u"DRIVER=FreeTDS;SERVER=standby.internal,4217;UID=Narev;PWD=ColdWinter??;DATABASE=DriverNV;"_s
        << u"ColdWinter??"_s;
    // With the key style the port becomes its own PORT= entry instead of following the server
    // after a comma, and a port given for the read server replaces the primary's.
    QTest::newRow("server and port, key style")
        << QStringList{primary, u"DB_PORT_STYLE=key"_s, u"DB_READ_SERVER=10.0.0.9"_s, u"DB_READ_PORT=5433"_s}
        << u"DRIVER=FreeTDS;SERVER=10.0.0.9;PORT=5433;UID=Narev;PWD=ColdWinter??;DATABASE=DriverNV;"_s
        << u"ColdWinter??"_s;
    // 99999 is above 65535, the highest TCP port. Only the port falls back to the primary's 4217;
    // the server r is still used.
    QTest::newRow("a port that is no port: the primary's")
        << QStringList{primary, u"DB_READ_SERVER=r"_s, u"DB_READ_PORT=99999"_s}
        << u"DRIVER=FreeTDS;SERVER=r,4217;UID=Narev;PWD=ColdWinter??;DATABASE=DriverNV;"_s
        << u"ColdWinter??"_s;
    // DB_READ_SERVER=r leaves no trace in the result. The password holds a semicolon inside
    // braces, which must not end the value, and it is reported with its braces.
    QTest::newRow("whole string wins")
        << QStringList{primary, u"DB_READ_SERVER=r"_s,
                       u"DB_READ_CONNECTION=DRIVER={ODBC Driver 18 for SQL Server};SERVER=ag,4217;"
                       "ApplicationIntent=ReadOnly;UID=u;PWD={p;w};"_s}
        << u"DRIVER={ODBC Driver 18 for SQL Server};SERVER=ag,4217;ApplicationIntent=ReadOnly;UID=u;PWD={p;w};"_s
        << u"{p;w}"_s;
    // A server beside a whole primary string would not know the rest of it.
    QTest::newRow("server beside a whole primary string: none")
        << QStringList{u"DB_CONNECTION=DRIVER=x;SERVER=p;"_s, u"DB_READ_SERVER=r"_s} << QString()
        << QString();
    // A value of blanks counts as unset, otherwise a connection string with a blank server would
    // come out.
    QTest::newRow("blanks only: none")
        << QStringList{primary, u"DB_READ_SERVER=  "_s} << QString() << QString();
}

void TestReadRoute::readConnection()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, expected);
    QFETCH(QString, password);
    test::FreshSettings fresh;
    // The key ends at the first equals sign and all after it is the value.
    // DB_READ_CONNECTION=DRIVER={...};SERVER=ag therefore keeps the equals signs inside the
    // connection string.
    for (const QString& pair : settings)
        SetSettingValue(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    const DbSettings s = DbSettings::Load();
    QCOMPARE(s.ReadConnectionString(), expected);
    // The flag and the string must agree, so a caller may test either one to learn whether a read
    // server is configured.
    QCOMPARE(s.HasReadServer(), !expected.isEmpty());
    QCOMPARE(s.ReadPassword(), password);
}

// A position is two hex numbers of up to 32 bits each, joined by a slash, the left one being the
// high half: 16/B374D848 is 0x16B374D848. Text that does not fit this form gives 0, the value that
// also stands for no position in NoteWriteDone.
void TestReadRoute::walPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("position");
    QTest::newRow("low") << u"0/1EAB8A0"_s << quint64(0x1EAB8A0);
    QTest::newRow("high part") << u"16/B374D848"_s << (quint64(0x16) << 32 | 0xB374D848);
    QTest::newRow("lower case, blanks") << u" a/ff \n"_s << (quint64(0xA) << 32 | 0xFF);
    QTest::newRow("largest") << u"FFFFFFFF/FFFFFFFF"_s << ~quint64(0);
    QTest::newRow("empty") << QString() << quint64(0);
    QTest::newRow("no slash") << u"1EAB8A0"_s << quint64(0);
    // Nine hex digits do not fit the 32-bit half. Accepting them would spill into the high half
    // and give a position far from the real one.
    QTest::newRow("nine digits") << u"0/123456789"_s << quint64(0);
    QTest::newRow("not hex") << u"0/12G4"_s << quint64(0);
    // A general number parser may accept a sign; here -1 must not wrap round to a huge position
    // that no standby ever reaches.
    QTest::newRow("sign") << u"-1/0"_s << quint64(0);
}

void TestReadRoute::walPosition()
{
    QFETCH(QString, text);
    QFETCH(quint64, position);
    QCOMPARE(ParseWalPosition(text), position);
}

void TestReadRoute::choice_data()
{
    QTest::addColumn<ReadServerState>("server");
    QTest::addColumn<WriteMark>("mark");
    QTest::addColumn<ReadChoice>("expected");
    // A fixed instant instead of the real clock, so that the boundary rows below are exact.
    // choice() must pass the same one, epoch plus one hour.
    const auto now = ReadClock::time_point() + 1h;
    ReadServerState fresh;
    ReadServerState measured;
    measured.lagMeasured = true;
    measured.lagCheckedAt = now - 1s;
    ReadServerState lagging = measured;
    lagging.lagging = true;
    ReadServerState laggingDue = lagging;
    // Exactly one interval since the last check already counts as due, so the boundary belongs to
    // the new measurement.
    laggingDue.lagCheckedAt = now - kLagCheckEvery;
    ReadServerState down = measured;
    down.downUntil = now + 1s;
    ReadServerState backUp = measured;
    // A pause that ends at this very instant is over; primaryUntil in byTimeOver below follows the
    // same rule.
    backUp.downUntil = now;
    ReadServerState unmeasurable;
    unmeasurable.measurable = false;
    WriteMark none;
    WriteMark pending;
    pending.position = 42;
    WriteMark open;
    open.open = 1;
    WriteMark byTime;
    byTime.primaryUntil = now + 1s;
    WriteMark byTimeOver;
    byTimeOver.primaryUntil = now;
    QTest::newRow("never measured: check first") << fresh << none << ReadChoice::ReadServerIfCurrent;
    QTest::newRow("measured within the bound lately") << measured << none << ReadChoice::ReadServer;
    QTest::newRow("own write not yet seen replayed")
        << measured << pending << ReadChoice::ReadServerIfCurrent;
    QTest::newRow("own write still open") << measured << open << ReadChoice::Primary;
    QTest::newRow("own write without position, in its time") << measured << byTime << ReadChoice::Primary;
    QTest::newRow("own write without position, time over")
        << measured << byTimeOver << ReadChoice::ReadServer;
    QTest::newRow("lagging, not measured again yet") << lagging << none << ReadChoice::Primary;
    // Being due does not bring the server back by itself: it must first show, by a new answer,
    // that it is within the bound.
    QTest::newRow("lagging, measurement due") << laggingDue << none << ReadChoice::ReadServerIfCurrent;
    QTest::newRow("down") << down << none << ReadChoice::Primary;
    QTest::newRow("pause over") << backUp << none << ReadChoice::ReadServer;
    QTest::newRow("says no lag: used as it is") << unmeasurable << none << ReadChoice::ReadServer;
}

void TestReadRoute::choice()
{
    QFETCH(ReadServerState, server);
    QFETCH(WriteMark, mark);
    QFETCH(ReadChoice, expected);
    QCOMPARE(ChooseReadServer(server, mark, ReadClock::time_point() + 1h), expected);
}

// The answer of a standby that has replayed up to the given position, with its lag in seconds. The
// second flag sets it apart from the {true, false, 0, 0} used below for a server that is no
// standby.
ReplayAnswer standbyAt(WalPosition replayed, double lag = 0)
{
    return {true, true, replayed, lag};
}

// Follows one write through its stages: open, done but not replayed, replayed. Reads go to the
// primary, then to the read server on condition, then to it freely.
void TestReadRoute::ownWriteWaitsForReplay()
{
    auto now = ReadClock::time_point() + 1h;
    ReadServerState server;
    WriteMark mark;
    // open counts writes under way; NoteWriteDone takes the count back down and notes the position
    // to wait for.
    ++mark.open;
    QCOMPARE(ChooseReadServer(server, mark, now), ReadChoice::Primary);
    NoteWriteDone(mark, 1000, server, 30, now);
    QCOMPARE(mark.open, 0);
    QCOMPARE(ChooseReadServer(server, mark, now), ReadChoice::ReadServerIfCurrent);
    QVERIFY(!TakeReplayAnswer(server, mark, standbyAt(999), 30, now)); // one byte short
    QCOMPARE(ChooseReadServer(server, mark, now), ReadChoice::ReadServerIfCurrent);
    // A later write of the counter moves the position on; an earlier one would not move it back.
    NoteWriteDone(mark, 2000, server, 30, now);
    // The mark keeps the larger position. Had 1500 replaced 2000, the answer 1999 on the next line
    // would be accepted and the write at 2000 could be missing from the list.
    NoteWriteDone(mark, 1500, server, 30, now);
    QVERIFY(!TakeReplayAnswer(server, mark, standbyAt(1999), 30, now));
    QVERIFY(TakeReplayAnswer(server, mark, standbyAt(2000), 30, now));
    QCOMPARE(ChooseReadServer(server, mark, now + 1s), ReadChoice::ReadServer);
    // A read server that is no standby is current whatever it says of its position.
    NoteWriteDone(mark, 5000, server, 30, now);
    QVERIFY(TakeReplayAnswer(server, mark, {true, false, 0, 0}, 30, now));
}

// Position 0 cannot be compared with a replay position, so the write is covered by time instead:
// for 30 seconds, the lag bound, reads stay on the primary.
void TestReadRoute::writeWithoutPositionGoesByTime()
{
    const auto now = ReadClock::time_point() + 1h;
    ReadServerState server;
    WriteMark mark;
    NoteWriteDone(mark, 0, server, 30, now);
    QCOMPARE(ChooseReadServer(server, mark, now + 29s), ReadChoice::Primary);
    // Not compared with ReadServer, because this server was never measured and so would still have
    // to be checked first.
    QVERIFY(ChooseReadServer(server, mark, now + 30s) != ReadChoice::Primary);
}

void TestReadRoute::serverWithoutReplayStateGoesByTime()
{
    const auto now = ReadClock::time_point() + 1h;
    ReadServerState server;
    WriteMark mark;
    NoteWriteDone(mark, 1000, server, 30, now);
    // It cannot say how far it replayed: the write is waited out by time, and it is asked no more.
    QVERIFY(!TakeReplayAnswer(server, mark, {}, 30, now + 1s));
    QVERIFY(!server.measurable);
    QCOMPARE(ChooseReadServer(server, mark, now + 29s), ReadChoice::Primary);
    // The wait counts from the write, not from the answer that came a second later: it ends at 30
    // s, not 31 s.
    QCOMPARE(ChooseReadServer(server, mark, now + 30s), ReadChoice::ReadServer);
    // The server is already known to be unmeasurable, so a write goes by time at once even though
    // it has a position: 40 s plus 30 s ends at 70 s.
    NoteWriteDone(mark, 3000, server, 30, now + 40s);
    QCOMPARE(ChooseReadServer(server, mark, now + 69s), ReadChoice::Primary);
    QCOMPARE(ChooseReadServer(server, mark, now + 70s), ReadChoice::ReadServer);
}

// No write is marked here, so lag alone decides. 30.5 s is over the bound of 30 and refused; the
// server then rests until the next measurement is due.
void TestReadRoute::laggingServerIsLeftUntilMeasuredBack()
{
    auto now = ReadClock::time_point() + 1h;
    ReadServerState server;
    WriteMark mark;
    QVERIFY(!TakeReplayAnswer(server, mark, standbyAt(10, 30.5), 30, now));
    QCOMPARE(ChooseReadServer(server, mark, now + kLagCheckEvery - 1ms), ReadChoice::Primary);
    now += kLagCheckEvery;
    QCOMPARE(ChooseReadServer(server, mark, now), ReadChoice::ReadServerIfCurrent);
    QVERIFY(TakeReplayAnswer(server, mark, standbyAt(10, 30), 30, now)); // at the bound: used
    QCOMPARE(ChooseReadServer(server, mark, now + 1s), ReadChoice::ReadServer);
}

void TestReadRoute::failingServerPausesLongerEachTime()
{
    const auto now = ReadClock::time_point() + 1h;
    ReadServerState server;
    // The pause doubles from 5 s and is capped: after 40 s the next would be 80 s, but 60 s is
    // used and stays.
    const std::chrono::seconds pauses[] = {5s, 10s, 20s, 40s, 60s, 60s, 60s};
    for (const auto pause : pauses) {
        // Each failure is noted at the same instant with no good answer between, so downUntil
        // minus now is the pause itself.
        NoteReadServerFailed(server, now);
        QCOMPARE(server.downUntil - now, ReadClock::duration(pause));
    }
}

QTEST_GUILESS_MAIN(TestReadRoute)
#include "tst_readroute.moc"
