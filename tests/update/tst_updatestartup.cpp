// The update branch of start-up in the real program: the database reports 107, the client runs the
// update dialog, hands over and ends by itself; the updater puts 107 in its place, starts it and
// sees it come up.
#include "UpdateTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTest>
#include <csignal>

using namespace keld::test;
using namespace Qt::StringLiterals;

// Runs the built client as a separate process inside a temporary directory and judges it from
// outside. The one test points the database at version 107, fills the update server with an
// updater and a new program, and writes a settings file that leads the client to both. It then
// waits for two things in turn: the client's own exit, and the marker file that the new program
// writes.
class TestUpdateStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionOtherThan106UpdatesAndEnds();
};

void TestUpdateStartup::versionOtherThan106UpdatesAndEnds()
{
    RefDb::Reset();
    RefDb::Psql(u"update versions set version = 107, updater_version = '%1' where product = 'KELD'"_s.arg(
        QStringLiteral(KELD_UPDATER_VERSION)));
    QTemporaryDir dir;
    const auto path = [&](const QString& relative) { return dir.filePath(relative); };
    // Had the update gone wrong, the updater would have started the client again, and the client
    // would open its window for good: it goes with the case.
    const struct EndClients
    {
        QString program;
        ~EndClients()
        {
            const QDir proc(u"/proc"_s);
            for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (QFileInfo(proc.filePath(pid + u"/exe"_s)).symLinkTarget() == program)
                    ::kill(pid.toInt(), SIGKILL);
        }
    } endClients{path(u"app/KELD"_s)};
    const QByteArray newProgram =
        "#!/bin/sh\necho 107 > \"$KELD_E2E_MARKER\"\n\"$KELD_CAME_UP\" \"$0\" 107\n";

    UpdateServer server;
    server.put(u"updater/Zrrn.exe"_s, ReadFile(QStringLiteral(KELD_UPDATER_PATH)), "kind:2200 version:0");
    server.put(u"program/107"_s, newProgram, "kind:2223 version:107");
    const QByteArray client = ReadFile(QStringLiteral(KELD_CLIENT_PATH));
    WriteFile(path(u"app/KELD"_s), client);
    QFile::setPermissions(path(u"app/KELD"_s), QFile::permissions(path(u"app/KELD"_s)) | QFile::ExeOwner);
    {
        QSettings s(path(u"config/CKELDApp/KELD.conf"_s), QSettings::IniFormat);
        s.beginGroup(u"SETTING"_s);
        s.setValue(u"DB_CONNECTION"_s, RefDb::ConnectionString());
        s.setValue(u"SyncClock"_s, false);
        s.setValue(u"UPDATE_SERVER"_s, u"127.0.0.1"_s);
        s.setValue(u"UPDATE_PORT"_s, server.port());
        s.setValue(u"UPDATE_CACHE_DIR"_s, path(u"cache"_s));
    }

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
    env.insert(u"KELD_INSTANCE_DIR"_s, dir.path());
    env.insert(u"KELD_E2E_MARKER"_s, path(u"marker"_s));
    env.insert(u"KELD_CAME_UP"_s, QStringLiteral(KELD_CAME_UP_PATH));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    run.setProcessEnvironment(env);
    run.start(path(u"app/KELD"_s), {});
    QVERIFY2(run.waitForFinished(30000), "the client did not end after the update dialog");
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(ReadFile(path(u"marker"_s)).trimmed(), QByteArray("107"), 20000);
    QCOMPARE(ReadFile(path(u"app/KELD"_s)), newProgram);
    // The backup goes once the new program has come up.
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(path(u"cache/zrup.log"_s)).contains("version 107 came up"), 20000);
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), QStringList{u"KELD"_s});
    QCOMPARE(server.log().size(), 4);
}

QTEST_GUILESS_MAIN(TestUpdateStartup)
#include "tst_updatestartup.moc"
