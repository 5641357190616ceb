// The Linux updater on its own, and the whole hand-off: a client at version 106 told to move to
// 107 fetches the updater and the program from the update server, checks them and hands over; the
// updater checks again, puts the program in place and starts it.
#include "UpdateTestSupport.h"
#include "update/Signature.h"
#include "update/UpdateProtocol.h"
#include "updater/Updater.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTest>

using namespace keld::test;
using namespace keld::update;
using namespace Qt::StringLiterals;

namespace {

QByteArray script(const QByteArray& says)
{
    return "#!/bin/sh\necho " + says + " > \"$KELD_E2E_MARKER\"\n";
}

void makeExecutable(const QString& path)
{
    QFile::setPermissions(path,
                          QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void replacesAndStarts();
    void refuses_data();
    void refuses();
    void putsTheOldProgramBackWhenTheNewOneCannotStart();
    void stopsWhenTheProgramDoesNotEnd();
    void endToEnd();

private:
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    QProcessEnvironment environment() const;
    void writeSettings(const QString& appName, const QVariantMap& values) const;
    // The updater in the cache folder, "zrup.ini" naming app/KEL, the running program app/KELD.
    void prepare(const QByteArray& newProgram, const QByteArray& comment);
    int runUpdater(QString* log = nullptr);
    QByteArray marker() const { return ReadFile(path(u"marker"_s)).trimmed(); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUpdater::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(path(u"app"_s));
    QDir().mkpath(path(u"cache"_s));
    QDir().mkpath(path(u"config"_s));
}

void TestUpdater::cleanup()
{
    m_dir.reset();
}

QProcessEnvironment TestUpdater::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
    env.insert(u"KELD_E2E_MARKER"_s, path(u"marker"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return env;
}

void TestUpdater::writeSettings(const QString& appName, const QVariantMap& values) const
{
    QSettings s(path(u"config/CKELDApp/%1.conf"_s.arg(appName)), QSettings::IniFormat);
    s.beginGroup(u"SETTING"_s);
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setValue(it.key(), it.value());
}

void TestUpdater::prepare(const QByteArray& newProgram, const QByteArray& comment)
{
    WriteFile(path(u"cache/Zrrn.exe"_s), ReadFile(QStringLiteral(KELD_UPDATER_PATH)));
    makeExecutable(path(u"cache/Zrrn.exe"_s));
    WriteFile(path(u"app/KELD"_s), script("old"));
    makeExecutable(path(u"app/KELD"_s));
    WriteFile(path(u"app/KEL"_s), newProgram);
    if (!comment.isEmpty())
        Sign(path(u"app/KEL"_s), comment);
    WriteFile(path(u"cache/zrup.ini"_s), HandOffContent(path(u"app/KEL"_s)));
}

int TestUpdater::runUpdater(QString* log)
{
    QProcess updater;
    updater.setProcessEnvironment(environment());
    updater.start(path(u"cache/Zrrn.exe"_s), {});
    if (!updater.waitForFinished(30000))
        return -1;
    if (log)
        *log = QString::fromUtf8(updater.readAllStandardError());
    return updater.exitCode();
}

void TestUpdater::replacesAndStarts()
{
    prepare(script("new"), "kind:2223 version:107");
    QString log;
    QCOMPARE(runUpdater(&log), 0);
    QTRY_COMPARE(marker(), QByteArray("new"));
    QCOMPARE(ReadFile(path(u"app/KELD"_s)), script("new"));
    // Nothing but the program is left: no backup once the new one started, no signature.
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), QStringList{u"KELD"_s});
    QVERIFY(QFile::permissions(path(u"app/KELD"_s)) & QFile::ExeOwner);
    QVERIFY2(ReadFile(path(u"cache/zrup.log"_s)).contains("started"), qPrintable(log));
}

void TestUpdater::refuses_data()
{
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("arrange");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("left"); // the files in the program's folder afterwards
    const QString notVerified = keld::updater::msg::NotVerified();
    const QStringList onlyOld{u"KELD"_s};
    QTest::newRow("no signature") << QByteArray() << QString() << notVerified << onlyOld;
    QTest::newRow("signed as the updater")
        << QByteArray("kind:2200 version:0") << QString() << notVerified << onlyOld;
    QTest::newRow("altered after the client's check")
        << QByteArray("kind:2223 version:107") << u"alter"_s << notVerified << onlyOld;
    QTest::newRow("signed with another key")
        << QByteArray("kind:2223 version:107") << u"other key"_s << notVerified << onlyOld;
    // A write the disk refuses: the backup's name is taken (by a folder, which even root cannot
    // overwrite with a file).
    QTest::newRow("backup refused") << QByteArray("kind:2223 version:107") << u"backup taken"_s
                                    << keld::updater::msg::NotReplaced() << onlyOld;
    // Without a hand-over it names, the updater leaves the files alone.
    QTest::newRow("no zrup.ini") << QByteArray("kind:2223 version:107") << u"no ini"_s
                                 << keld::updater::msg::NothingToUpdate()
                                 << QStringList{u"KEL"_s, u"KEL.minisig"_s, u"KELD"_s};
    QTest::newRow("two programs it could replace")
        << QByteArray("kind:2223 version:107") << u"two"_s << keld::updater::msg::NothingToUpdate()
        << QStringList{u"KEL"_s, u"KEL.minisig"_s, u"KELD"_s, u"KELX"_s};
}

void TestUpdater::refuses()
{
    QFETCH(QByteArray, comment);
    QFETCH(QString, arrange);
    QFETCH(QString, message);
    QFETCH(QStringList, left);
    prepare(script("new"), comment);
    if (arrange == u"alter")
        WriteFile(path(u"app/KEL"_s), script("evil"));
    else if (arrange == u"other key")
        writeSettings(u"KELD"_s, {{u"UPDATE_PUBLIC_KEY"_s, MakeKeyPair(path(u"config"_s)).publicKey}});
    else if (arrange == u"no ini")
        QFile::remove(path(u"cache/zrup.ini"_s));
    else if (arrange == u"two")
        WriteFile(path(u"app/KELX"_s), "another");
    else if (arrange == u"backup taken")
        QDir().mkpath(path(u"app/KELD.old/x"_s));
    QString log;
    QCOMPARE(runUpdater(&log), 1);
    QVERIFY2(log.contains(u"message: "_s + QString(message).replace(u'\n', u' ')), qPrintable(log));
    QCOMPARE(ReadFile(path(u"app/KELD"_s)), script("old"));
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), left);
    QTest::qWait(200);
    QVERIFY(!QFile::exists(path(u"marker"_s))); // the old program is not started again
}

void TestUpdater::putsTheOldProgramBackWhenTheNewOneCannotStart()
{
    prepare("not a program", "kind:2223 version:107");
    QString log;
    QCOMPARE(runUpdater(&log), 1);
    QCOMPARE(ReadFile(path(u"app/KELD"_s)), script("old"));
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), QStringList{u"KELD"_s});
    QVERIFY2(log.contains(u"putting the old program back"_s), qPrintable(log));
    // Started again, the old program would only ask for the same update: the clerk is told instead.
    QVERIFY2(log.contains(keld::updater::msg::NewVersionDidNotStart().replace(u'\n', u' ')), qPrintable(log));
    QTest::qWait(500);
    QVERIFY(!QFile::exists(path(u"marker"_s)));
}

void TestUpdater::stopsWhenTheProgramDoesNotEnd()
{
    prepare(script("new"), "kind:2223 version:107");
    // The old program still runs (a copy of sleep in its place) when the updater's wait is over.
    const QByteArray sleeper = ReadFile(u"/bin/sleep"_s);
    QVERIFY(!sleeper.isEmpty());
    WriteFile(path(u"app/KELD"_s), sleeper);
    makeExecutable(path(u"app/KELD"_s));
    QProcess running;
    running.start(path(u"app/KELD"_s), {u"30"_s});
    QVERIFY(running.waitForStarted());

    QStringList log, told;
    const int code = keld::updater::Run(
        path(u"cache"_s),
        {[&](const QString& line) { log << line; }, [&](const QString& text) { told << text; }}, 300);
    running.kill();
    running.waitForFinished();
    QCOMPARE(code, 1);
    QCOMPARE(told, QStringList{keld::updater::msg::ProgramStillRunning()});
    QCOMPARE(ReadFile(path(u"app/KELD"_s)), sleeper);
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), QStringList{u"KELD"_s});
}

void TestUpdater::endToEnd()
{
    UpdateServer server;
    server.put(u"updater/Zrrn.exe"_s, ReadFile(QStringLiteral(KELD_UPDATER_PATH)), "kind:2200 version:0");
    server.put(u"program/107"_s, script("107"), "kind:2223 version:107");
    const QByteArray client = ReadFile(QStringLiteral(KELD_E2E_CLIENT_PATH));
    WriteFile(path(u"app/KELD"_s), client);
    makeExecutable(path(u"app/KELD"_s));
    writeSettings(u"KELD"_s, {{u"UPDATE_SERVER"_s, u"127.0.0.1"_s},
                              {u"UPDATE_PORT"_s, server.port()},
                              {u"UPDATE_CACHE_DIR"_s, path(u"cache"_s)}});

    QProcess run;
    QProcessEnvironment env = environment();
    env.insert(u"KELD_E2E_TARGET"_s, u"107"_s);
    env.insert(u"KELD_E2E_UPDATER_VERSION"_s, QStringLiteral(KELD_UPDATER_VERSION));
    run.setProcessEnvironment(env);
    run.start(path(u"app/KELD"_s), {});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()), QString()); // no message box

    // The client handed over: the updater and its signature in the cache folder, "zrup.ini" naming
    // the new file. Then the updater put the new program in place and started it.
    QTRY_COMPARE_WITH_TIMEOUT(marker(), QByteArray("107"), 20000);
    QCOMPARE(ReadFile(path(u"app/KELD"_s)), script("107"));
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), QStringList{u"KELD"_s});
    QCOMPARE(ReadFile(path(u"cache/zrup.ini"_s)), HandOffContent(path(u"app/KEL"_s)));
    QVERIFY(QFile::exists(path(u"cache/Zrrn.exe.minisig"_s)));
    const QStringList log = server.log();
    QCOMPARE(log.size(), 4);
    QVERIFY(ReadFile(path(u"cache/zrup.log"_s)).contains("signature good: kind:2223 version:107"));
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
