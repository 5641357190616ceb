// The Linux updater on its own, and the whole hand-off: a client at version 106 told to move to
// 107 fetches the updater and the program from the update server, checks them and hands over; the
// updater checks again, puts the program in place, starts it and waits for its sign.
#include "UpdateTestSupport.h"
#include "update/Signature.h"
#include "update/UpdateProtocol.h"
#include "update/UpdateState.h"
#include "updater/Updater.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTest>
#include <unistd.h>

using namespace keld::test;
using namespace keld::update;
using namespace Qt::StringLiterals;

namespace {

constexpr int kVersion = 107;

// A new program as a shell script: says who it is in the marker file and, when it comes up, gives
// its sign as the client does once its main window is built.
QByteArray script(const QByteArray& says, bool comesUp = true)
{
    QByteArray text = "#!/bin/sh\necho " + says + " >> \"$KELD_E2E_MARKER\"\n";
    if (comesUp)
        text += "\"$KELD_CAME_UP\" \"$0\" " + QByteArray::number(kVersion) + "\n";
    return text;
}

void makeExecutable(const QString& path)
{
    QFile::setPermissions(path,
                          QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// Every file under a folder with its bytes, to see that nothing there changed.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        out[QDir(folder).relativeFilePath(f.filePath())] =
            f.isSymLink() ? "-> " + f.symLinkTarget().toUtf8() : ReadFile(f.filePath());
    }
    return out;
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
    void staysInItsFolder_data();
    void staysInItsFolder();
    void putsTheOldProgramBackWhenTheNewOneDoesNotComeUp_data();
    void putsTheOldProgramBackWhenTheNewOneDoesNotComeUp();
    void stopsWhenTheProgramDoesNotEnd();
    void endToEnd();

public:
    using Arrange = std::function<void(TestUpdater&)>;
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    QString program() const { return path(u"app/KELD"_s); }
    QString newFile() const { return path(u"app/KEL"_s); }
    // The client's settings (as the updater reads them) and the hand-off store.
    void writeSettings(const QString& appName, const QVariantMap& values) const;
    UpdateRecord record() const;

private:
    QProcessEnvironment environment() const;
    // The updater in the cache folder, "zrup.ini" naming app/KEL, the hand-off app/KELD at 107, the
    // running program app/KELD (a script saying "old").
    void prepare(const QByteArray& newProgram, const QByteArray& comment);
    int runUpdater(QString* log = nullptr);
    // The updater's steps in this process, with short waits.
    int runSteps(QStringList* told = nullptr, keld::updater::Waits waits = {300, 5000});
    QByteArray marker() const { return ReadFile(path(u"marker"_s)).trimmed(); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

Q_DECLARE_METATYPE(TestUpdater::Arrange)

void TestUpdater::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(path(u"app"_s));
    QDir().mkpath(path(u"cache"_s));
    QDir().mkpath(path(u"config"_s));
    // The steps run here, and the programs they start, use the same settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path(u"config"_s));
    qputenv("XDG_CONFIG_HOME", path(u"config"_s).toLocal8Bit());
    qputenv("KELD_E2E_MARKER", path(u"marker"_s).toLocal8Bit());
    qputenv("KELD_CAME_UP", KELD_CAME_UP_PATH);
}

void TestUpdater::cleanup()
{
    m_dir.reset();
}

QProcessEnvironment TestUpdater::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return env;
}

void TestUpdater::writeSettings(const QString& appName, const QVariantMap& values) const
{
    QSettings s(path(u"config/CKELDApp/%1.conf"_s.arg(appName)), QSettings::IniFormat);
    s.beginGroup(appName == u"Zrrn" ? u"HANDOFF"_s : u"SETTING"_s);
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setValue(it.key(), it.value());
}

UpdateRecord TestUpdater::record() const
{
    QSettings s(path(u"config/CKELDApp/KELD.conf"_s), QSettings::IniFormat);
    s.beginGroup(u"SETTING"_s);
    return ReadUpdateRecord(s);
}

void TestUpdater::prepare(const QByteArray& newProgram, const QByteArray& comment)
{
    WriteFile(path(u"cache/Zrrn.exe"_s), ReadFile(QStringLiteral(KELD_UPDATER_PATH)));
    makeExecutable(path(u"cache/Zrrn.exe"_s));
    WriteFile(program(), script("old", false));
    makeExecutable(program());
    WriteFile(newFile(), newProgram);
    if (!comment.isEmpty())
        Sign(newFile(), comment);
    WriteFile(path(u"cache/zrup.ini"_s), HandOffContent(newFile()));
    writeSettings(u"Zrrn"_s, {{u"PROGRAM"_s, program()}, {u"VERSION"_s, kVersion}});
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

int TestUpdater::runSteps(QStringList* told, keld::updater::Waits waits)
{
    QStringList log, messages;
    const int code = keld::updater::Run(
        path(u"cache"_s),
        {[&](const QString& line) { log << line; }, [&](const QString& text) { messages << text; }}, waits);
    if (told)
        *told = messages;
    qInfo().noquote() << log.join(u"\n  "_s);
    return code;
}

void TestUpdater::replacesAndStarts()
{
    prepare(script("new"), "kind:2223 version:107");
    QString log;
    QCOMPARE(runUpdater(&log), 0);
    QCOMPARE(marker(), QByteArray("new"));
    QCOMPARE(ReadFile(program()), script("new"));
    // Nothing but the program is left: no backup once the new one came up, no signature, no copy.
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), QStringList{u"KELD"_s});
    QVERIFY(QFile::permissions(program()) & QFile::ExeOwner);
    QVERIFY2(log.contains(u"version 107 came up"_s), qPrintable(log));
    QVERIFY2(ReadFile(path(u"cache/zrup.log"_s)).contains("came up"), qPrintable(log));
    QVERIFY(!ReadHandOff()); // the hand-off served its one run
    QCOMPARE(record().failedVersion, 0);
}

void TestUpdater::refuses_data()
{
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<Arrange>("arrange");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("left"); // the files in the program's folder afterwards
    const QString notVerified = keld::updater::msg::NotVerified();
    const QStringList onlyOld{u"KELD"_s};
    const Arrange nothing = [](TestUpdater&) {};
    const QByteArray good = "kind:2223 version:107";
    QTest::newRow("no signature") << QByteArray() << nothing << notVerified << onlyOld;
    QTest::newRow("signed as the updater")
        << QByteArray("kind:2200 version:0") << nothing << notVerified << onlyOld;
    // An older signed program put into the cache folder, while the client checked 107.
    QTest::newRow("signed for another version")
        << QByteArray("kind:2223 version:105") << nothing << notVerified << onlyOld;
    QTest::newRow("altered after the client's check")
        << good << Arrange([](TestUpdater& t) { WriteFile(t.newFile(), script("evil")); }) << notVerified
        << onlyOld;
    QTest::newRow("signed with another key") << good << Arrange([](TestUpdater& t) {
        t.writeSettings(u"KELD"_s, {{u"UPDATE_PUBLIC_KEY"_s, MakeKeyPair(t.path(u"config"_s)).publicKey}});
    }) << notVerified << onlyOld;
    // Signed as 107, but the file says it is another version (this updater's own, 1.0.0.x).
    QTest::newRow("its own version disagrees") << good << Arrange([](TestUpdater& t) {
        WriteFile(t.newFile(), ReadFile(QStringLiteral(KELD_UPDATER_PATH)));
        Sign(t.newFile(), "kind:2223 version:107");
    }) << notVerified << onlyOld;
    QTest::newRow("own version disagrees, checking off") << good << Arrange([](TestUpdater& t) {
        WriteFile(t.newFile(), ReadFile(QStringLiteral(KELD_UPDATER_PATH)));
        t.writeSettings(u"KELD"_s, {{u"UPDATE_VERIFY"_s, false}});
    }) << notVerified << onlyOld;
    // A write the disk refuses: the backup's name is taken (by a folder, which even root cannot
    // overwrite with a file).
    QTest::newRow("backup refused") << good << Arrange([](TestUpdater& t) {
        QDir().mkpath(t.path(u"app/KELD.old/x"_s));
    }) << keld::updater::msg::NotReplaced()
                                    << onlyOld;
    // Without a hand-over it names, the updater leaves the files alone.
    const QStringList untouched{u"KEL"_s, u"KEL.minisig"_s, u"KELD"_s};
    QTest::newRow("no zrup.ini") << good << Arrange([](TestUpdater& t) {
        QFile::remove(t.path(u"cache/zrup.ini"_s));
    }) << keld::updater::msg::NothingToUpdate()
                                 << untouched;
    QTest::newRow("no hand-off in the settings") << good << Arrange([](TestUpdater&) { ClearHandOff(); })
                                                 << keld::updater::msg::NothingToUpdate() << untouched;
}

void TestUpdater::refuses()
{
    QFETCH(QByteArray, comment);
    QFETCH(Arrange, arrange);
    QFETCH(QString, message);
    QFETCH(QStringList, left);
    prepare(script("new"), comment);
    arrange(*this);
    QStringList told;
    QCOMPARE(runSteps(&told), 1);
    QCOMPARE(told, QStringList{message});
    QCOMPARE(ReadFile(program()), script("old", false));
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), left);
    QVERIFY(!QFile::exists(path(u"marker"_s))); // neither program was started
    QVERIFY(!ReadHandOff());
}

void TestUpdater::staysInItsFolder_data()
{
    // A signed 107 and a program beside it outside the program's folder, where zrup.ini or links
    // may point: the updater must neither read, replace, start nor remove anything there.
    QTest::addColumn<Arrange>("arrange");
    QTest::newRow("zrup.ini names a file elsewhere") << Arrange([](TestUpdater& t) {
        WriteFile(t.path(u"cache/zrup.ini"_s), HandOffContent(t.path(u"outside/KEL"_s)));
    });
    QTest::newRow("zrup.ini goes up with ..") << Arrange([](TestUpdater& t) {
        WriteFile(t.path(u"cache/zrup.ini"_s), HandOffContent(t.path(u"app/../outside/KEL"_s)));
    });
    QTest::newRow("zrup.ini names the program") << Arrange(
        [](TestUpdater& t) { WriteFile(t.path(u"cache/zrup.ini"_s), HandOffContent(t.program())); });
    QTest::newRow("the new file is a link to a file elsewhere") << Arrange([](TestUpdater& t) {
        QFile::remove(t.newFile());
        QFile::remove(t.newFile() + u".minisig"_s);
        QVERIFY(QFile::link(t.path(u"outside/KEL"_s), t.newFile()));
        QVERIFY(QFile::link(t.path(u"outside/KEL.minisig"_s), t.newFile() + u".minisig"_s));
    });
    QTest::newRow("the new file is a hard link to a file elsewhere") << Arrange([](TestUpdater& t) {
        QFile::remove(t.newFile());
        QVERIFY(::link(QFile::encodeName(t.path(u"outside/KEL"_s)).constData(),
                       QFile::encodeName(t.newFile()).constData()) == 0);
    });
    QTest::newRow("the new file is a folder") << Arrange([](TestUpdater& t) {
        QFile::remove(t.newFile());
        QDir().mkpath(t.newFile());
    });
    QTest::newRow("the program is a link to a program elsewhere") << Arrange([](TestUpdater& t) {
        QFile::remove(t.program());
        QVERIFY(QFile::link(t.path(u"outside/KELD"_s), t.program()));
    });
    QTest::newRow("the hand-off goes up with ..") << Arrange([](TestUpdater& t) {
        t.writeSettings(u"Zrrn"_s, {{u"PROGRAM"_s, t.path(u"app/../outside/KELD"_s)}});
    });
    QTest::newRow("the program's folder is a link") << Arrange([](TestUpdater& t) {
        QVERIFY(QFile::link(t.path(u"outside"_s), t.path(u"linked"_s)));
        WriteFile(t.path(u"cache/zrup.ini"_s), HandOffContent(t.path(u"linked/KEL"_s)));
        t.writeSettings(u"Zrrn"_s, {{u"PROGRAM"_s, t.path(u"linked/KELD"_s)}});
    });
}

void TestUpdater::staysInItsFolder()
{
    QFETCH(Arrange, arrange);
    prepare(script("new"), "kind:2223 version:107");
    WriteFile(path(u"outside/KELD"_s), script("victim", false));
    makeExecutable(path(u"outside/KELD"_s));
    WriteFile(path(u"outside/KEL"_s), script("outside"));
    Sign(path(u"outside/KEL"_s), "kind:2223 version:107");
    arrange(*this);
    if (QTest::currentTestFailed())
        return;
    const auto outsideBefore = snapshot(path(u"outside"_s));
    const QByteArray programBefore = ReadFile(program());

    QStringList told;
    QCOMPARE(runSteps(&told), 1);
    QCOMPARE(told, QStringList{keld::updater::msg::NotThisProgram()});
    QCOMPARE(snapshot(path(u"outside"_s)), outsideBefore);
    QCOMPARE(ReadFile(program()), programBefore);
    QVERIFY(!QFile::exists(program() + u".old"_s));
    QVERIFY(!QFile::exists(path(u"marker"_s)));
}

void TestUpdater::putsTheOldProgramBackWhenTheNewOneDoesNotComeUp_data()
{
    QTest::addColumn<QByteArray>("newProgram");
    QTest::addColumn<bool>("oldStarts");
    QTest::newRow("not a program") << QByteArray("\x7F"
                                                 "ELF not really")
                                   << true;
    QTest::newRow("exits at once") << QByteArray("#!/bin/sh\nexit 1\n") << true;
    QTest::newRow("crashes at once") << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << true;
    // Runs, but never comes up: ended once the wait is over.
    QTest::newRow("hangs without a window") << QByteArray("#!/bin/sh\nexec sleep 59.17\n") << true;
    // Then the updater is the one to tell the clerk.
    QTest::newRow("the old one cannot start either") << QByteArray("#!/bin/sh\nexit 1\n") << false;
}

void TestUpdater::putsTheOldProgramBackWhenTheNewOneDoesNotComeUp()
{
    QFETCH(QByteArray, newProgram);
    QFETCH(bool, oldStarts);
    prepare(newProgram, "kind:2223 version:107");
    if (!oldStarts)
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner);
    QStringList told;
    QElapsedTimer took;
    took.start();
    QCOMPARE(runSteps(&told, {300, 1500}), 1);
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(ReadFile(program()), script("old", false));
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), QStringList{u"KELD"_s});
    // This PC remembers that 107 did not come up. The old program runs again and tells the clerk
    // over its own window; when it cannot run, the updater tells instead.
    QCOMPARE(record().failedVersion, kVersion);
    if (oldStarts) {
        QTRY_COMPARE(marker(), QByteArray("old"));
        QCOMPARE(told, QStringList{});
        QCOMPARE(record().toldVersion, 0);
    } else {
        QCOMPARE(told, QStringList{keld::updater::msg::NewVersionDidNotStart()});
        QCOMPARE(record().toldVersion, kVersion);
    }
    QProcess pgrep; // the one that hung was ended
    pgrep.start(u"pgrep"_s, {u"-f"_s, u"sleep 59.17"_s});
    pgrep.waitForFinished();
    QCOMPARE(pgrep.readAllStandardOutput(), QByteArray());
}

void TestUpdater::stopsWhenTheProgramDoesNotEnd()
{
    prepare(script("new"), "kind:2223 version:107");
    // The old program still runs (a copy of sleep in its place) when the updater's wait is over.
    const QByteArray sleeper = ReadFile(u"/bin/sleep"_s);
    QVERIFY(!sleeper.isEmpty());
    WriteFile(program(), sleeper);
    makeExecutable(program());
    QProcess running;
    running.start(program(), {u"30"_s});
    QVERIFY(running.waitForStarted());

    QStringList told;
    const int code = runSteps(&told, {300, 5000});
    running.kill();
    running.waitForFinished();
    QCOMPARE(code, 1);
    QCOMPARE(told, QStringList{keld::updater::msg::ProgramStillRunning()});
    QCOMPARE(ReadFile(program()), sleeper);
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), QStringList{u"KELD"_s});
}

void TestUpdater::endToEnd()
{
    UpdateServer server;
    server.put(u"updater/Zrrn.exe"_s, ReadFile(QStringLiteral(KELD_UPDATER_PATH)), "kind:2200 version:0");
    server.put(u"program/107"_s, script("107"), "kind:2223 version:107");
    const QByteArray client = ReadFile(QStringLiteral(KELD_E2E_CLIENT_PATH));
    WriteFile(program(), client);
    makeExecutable(program());
    writeSettings(u"KELD"_s, {{u"UPDATE_SERVER"_s, u"127.0.0.1"_s},
                              {u"UPDATE_PORT"_s, server.port()},
                              {u"UPDATE_CACHE_DIR"_s, path(u"cache"_s)}});

    QProcess run;
    QProcessEnvironment env = environment();
    env.insert(u"KELD_E2E_TARGET"_s, u"107"_s);
    env.insert(u"KELD_E2E_UPDATER_VERSION"_s, QStringLiteral(KELD_UPDATER_VERSION));
    run.setProcessEnvironment(env);
    run.start(program(), {});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()), QString()); // no message box

    // The client handed over: the updater and its signature in the cache folder, "zrup.ini" naming
    // the new file. Then the updater put the new program in place, started it and saw it come up.
    QTRY_COMPARE_WITH_TIMEOUT(marker(), QByteArray("107"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(ReadFile(path(u"cache/zrup.log"_s)).contains("came up"), 20000);
    QCOMPARE(ReadFile(program()), script("107"));
    QCOMPARE(QDir(path(u"app"_s)).entryList(QDir::Files), QStringList{u"KELD"_s});
    QCOMPARE(ReadFile(path(u"cache/zrup.ini"_s)), HandOffContent(newFile()));
    QVERIFY(QFile::exists(path(u"cache/Zrrn.exe.minisig"_s)));
    const QStringList log = server.log();
    QCOMPARE(log.size(), 4);
    QVERIFY(ReadFile(path(u"cache/zrup.log"_s)).contains("signature good: kind:2223 version:107"));
    QCOMPARE(record().attempts.size(), 1); // the client counted its download of 107
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
