// The settings file keeps a password from other users.
#include "base/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// Checks on the real file that storing a password takes away all access for group and others. The
// tests mask the file's permissions with these bits and expect nothing to remain; the owner's bits
// are left out, so they play no part. One test writes through the settings functions, the other
// starts from a file written by hand.
constexpr auto kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                         QFile::WriteOther | QFile::ExeOther;

QString settingsFile()
{
    return OpenSettings()->fileName();
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A file requested with mode 0666 becomes 0644 under this mask. Under a stricter one, such as
    // 077, the checks would pass without the settings code doing anything.
    void initTestCase() { ::umask(022); } // files are made readable by all unless closed on purpose
    void passwordWrittenClosesTheFile_data();
    void passwordWrittenClosesTheFile();
    void handWrittenPasswordClosedOnFirstRead();
};

void TestSettings::passwordWrittenClosesTheFile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("database password") << u"DB_PWD"_s << u"Canary-1"_s;
    QTest::newRow("connection string") << u"DB_CONNECTION"_s << u"DRIVER={x};SERVER=db;UID=u;PWD=Canary-2;"_s;
    QTest::newRow("connection string, key in lower case")
        << u"DB_CONNECTION"_s << u"Driver=x; pwd = Canary-3"_s;
    QTest::newRow("remembered password of an older installation") << u"USER_PW"_s << u"Canary-4"_s;
}

void TestSettings::passwordWrittenClosesTheFile()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    FreshSettings fresh;
    // An ordinary value goes first, so the password is not the first thing written.
    SetSettingValue(u"CHECK_ID"_s, 1);
    SetSettingValue(key, value);
    // Makes sure the password really is in the file, or the permission check would prove nothing.
    QVERIFY(fresh.allFileContents().contains(value.toUtf8()));
    QCOMPARE(QFile::permissions(settingsFile()) & kOthers, QFileDevice::Permissions());

    // Written again (the login pane's remembered choices), it stays closed.
    SetSettingValue(u"CHECK_ID"_s, 0);
    QCOMPARE(QFile::permissions(settingsFile()) & kOthers, QFileDevice::Permissions());
}

void TestSettings::handWrittenPasswordClosedOnFirstRead()
{
    FreshSettings fresh;
    const QString path = settingsFile();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[SETTING]\nDB_DRIVER=FreeTDS\nDB_PWD=Canary-5\n");
    // Closing flushes the buffered text to disk before the settings are read from it.
    file.close();
    QVERIFY(QFile::permissions(path) & QFile::ReadOther);

    // The first read asks for a key other than the password, yet must already close the file.
    QCOMPARE(SettingValue(u"DB_DRIVER"_s).toString(), u"FreeTDS"_s);
    QCOMPARE(QFile::permissions(path) & kOthers, QFileDevice::Permissions());
    QCOMPARE(SettingValue(u"DB_PWD"_s).toString(), u"Canary-5"_s);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
