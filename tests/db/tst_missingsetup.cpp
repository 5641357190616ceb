// What a failed connect tells about the PC's set-up: which driver manager answers mean "no such
// driver", and how the driver is named to the clerk.
#include "db/DbSettings.h"
#include "db/MissingSetup.h"

#include <QTest>

using namespace keld;
using namespace Qt::StringLiterals;

// Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row, so
// both names must change together.
class TestMissingSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void driverMissing_data();
    void driverMissing();
    void driverName_data();
    void driverName();
};

void TestMissingSetup::driverMissing_data()
{
    // QFETCH looks columns up by name and type; a change here must be repeated in driverMissing().
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("missing");
    QTest::newRow("Windows: no such data source or driver")
        << u"IM002"_s
        << u"[Microsoft][ODBC Driver Manager] Data source name not found and no default driver specified"_s
        << true;
    QTest::newRow("Windows: the driver's library does not load")
        << u"IM003"_s << u"Specified driver could not be loaded due to system error  126"_s << true;
    // 01000 is a general warning state, so the state alone cannot decide: this row and the next
    // share it and differ only in their text.
    QTest::newRow("unixODBC, and Windows programs under Wine")
        << u"01000"_s << u"[unixODBC][Driver Manager]Can't open lib 'SQL Server' : file not found"_s << true;
    QTest::newRow("another warning") << u"01000"_s << u"[FreeTDS][SQL Server]Changed database context"_s
                                     << false;
    // Here a driver did load and reported the failure itself, so the set-up is not to blame.
    QTest::newRow("server down") << u"08001"_s << u"could not connect to server: Connection refused"_s
                                 << false;
    QTest::newRow("login refused") << u"28000"_s << u"Login failed for user 'Narev'."_s << false;
}

void TestMissingSetup::driverMissing()
{
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(bool, missing);
    // The middle value is 0 for every row, so the expected answers rest on state and text alone.
    QCOMPARE(IsDriverMissing({state, 0, text}), missing);
}

void TestMissingSetup::driverName_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("name");
    // With an empty connection string the driver setting supplies the name, less its braces.
    QTest::newRow("the default") << u"{SQL Server}"_s << QString() << u"SQL Server"_s;
    QTest::newRow("without braces") << u"FreeTDS"_s << QString() << u"FreeTDS"_s;
    // The key matches in lower case too, and the name ends at the closing brace, before ";PWD=x;".
    QTest::newRow("a connection string's, any case, and not DB_DRIVER")
        << u"{SQL Server}"_s << u"Server=db,4217;driver={ODBC Driver 18 for SQL Server};PWD=x;"_s
        << u"ODBC Driver 18 for SQL Server"_s;
    QTest::newRow("a data source") << u"{SQL Server}"_s << u"DSN=shopdb;UID=u;PWD=p"_s << u"shopdb"_s;
    // A connection string that names no driver gives an empty name; it does not fall back to "SQL
    // Server" from the setting.
    QTest::newRow("neither") << u"{SQL Server}"_s << u"SERVER=db;UID=u"_s << QString();
}

void TestMissingSetup::driverName()
{
    QFETCH(QString, driver);
    QFETCH(QString, connection);
    QFETCH(QString, name);
    DbSettings settings;
    settings.driver = driver;
    settings.connection = connection;
    // QString compares null and empty as equal, so either passes where no name is expected.
    QCOMPARE(DriverName(settings), name);
}

QTEST_GUILESS_MAIN(TestMissingSetup)
#include "tst_missingsetup.moc"
