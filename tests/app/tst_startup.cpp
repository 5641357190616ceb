// Start-up: the version gate, the clock and the single instance.
#include "app/CKELDApp.h"
#include "app/CKELDDlg.h"
#include "app/VersionQuery.h"
#include "base/Settings.h"
#include "login/CChildLogin.h"
#include "session/Session.h"
#include "support/TestSupport.h"
#include "ui/DialogTemplate.h"
#include "update/UpdateMessages.h"
#include "update/UpdateState.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <cstdio>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

class TestApp : public CKELDApp
{
public:
    using CKELDApp::CKELDApp;
    QStringList branches;
    QString shownVersion; // the main window's version label and ID field, as it would open
    QString shownId;
    QString notice; // what would be shown over it

protected:
    void RunMainWindow() override
    {
        branches << u"main"_s;
        const std::unique_ptr<CKELDDlg> window = TakeMainWindow();
        shownVersion = Control<QLabel>(window.get(), 1049)->text();
        shownId = Control<QLineEdit>(window->LoginPane(), 1013)->text();
        notice = std::exchange(m_strNotice, {});
    }
    void RunUpdate(int version) override { branches << u"update %1"_s.arg(version); }
};

TestApp* app()
{
    // The cast holds because main() constructs a TestApp as the application object.
    return static_cast<TestApp*>(theApp());
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void versionGate_data();
    void versionGate();
    void serverDown();
    void missingSetupToldOnce_data();
    void missingSetupToldOnce();
    void heldBack_data();
    void heldBack();
    void givesTheSignOnceTheWindowIsBuilt();
    void windowWaitsForVersion_data();
    void windowWaitsForVersion();
    void clockSetFromServerTime();
    void clockSyncOff();
    void updaterVersionTakenWhole();
    void fieldsMirrorTheSession();
    void secondCopyRaisesShownWindow();
    void secondCopyWithoutWindowShowsMessage();
    void markerThatCannotBeWrittenKeepsNobodyOut();

private:
    // Runs start-up after the single-instance step; returns the branches taken.
    QStringList runGate();
    std::unique_ptr<FreshSettings> m_settings;
    std::unique_ptr<MessageRecorder> m_messages;
    // Not owned: init() hands the recorder to the application and keeps this pointer only to read
    // the recorded times.
    ClockRecorder* m_clock = nullptr;
};

void TestStartup::init()
{
    m_settings = std::make_unique<FreshSettings>();
    RefDb::Reset();
    RefDb::UseInSettings();
    m_messages = std::make_unique<MessageRecorder>();
    auto clock = std::make_unique<ClockRecorder>();
    m_clock = clock.get();
    app()->SetClock(std::move(clock));
    app()->branches.clear();
    app()->shownVersion.clear();
    app()->shownId.clear();
    app()->notice.clear();
    app()->m_nVersion = 0;
}

void TestStartup::cleanup()
{
    m_messages.reset();
    m_settings.reset();
}

QStringList TestStartup::runGate()
{
    // An empty list afterwards means that neither the main window nor the updater was reached,
    // which is how the exit cases are recognised.
    app()->RunVersionGate();
    return app()->branches;
}

void TestStartup::versionGate_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("branches");
    QTest::addColumn<QStringList>("messages");
    const QStringList exit{u"프로그램을 종료 합니다."_s};
    // The null SQL leaves the versions row as Reset() made it, with version 106.
    QTest::newRow("106 opens the main window") << QString() << QStringList{u"main"_s} << QStringList{};
    // The gate asks for equality, not for a minimum: 105 and the newer 107 both go to the updater,
    // which is handed the server's number.
    QTest::newRow("105 updates") << u"update versions set version = 105 where product = 'KELD'"_s
                                 << QStringList{u"update 105"_s} << QStringList{};
    QTest::newRow("107 updates") << u"update versions set version = 107 where product = 'KELD'"_s
                                 << QStringList{u"update 107"_s} << QStringList{};
    // Zero and negative numbers are no version to update to. They end in the exit message with no
    // branch taken, the same as a missing row.
    QTest::newRow("0 exits") << u"update versions set version = 0 where product = 'KELD'"_s << QStringList{}
                             << exit;
    QTest::newRow("-1 exits") << u"update versions set version = -1 where product = 'KELD'"_s << QStringList{}
                              << exit;
    QTest::newRow("no row exits") << u"delete from versions where product = 'KELD'"_s << QStringList{}
                                  << exit;
}

void TestStartup::versionGate()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, branches);
    QFETCH(QStringList, messages);
    if (!sql.isEmpty())
        RefDb::Psql(sql);
    QCOMPARE(runGate(), branches);
    QCOMPARE(m_messages->texts(), messages);
}

void TestStartup::serverDown()
{
    // Only the port of the working connection string is changed, so the failure comes from
    // connecting and not from a malformed string.
    SetSettingValue(u"DB_CONNECTION"_s,
                    RefDb::ConnectionString().replace(QRegularExpression(u"PORT=\\d+"_s), u"PORT=1"_s));
    // The query runs on a worker thread; its boxes still open on the GUI thread, before the next.
    QList<Message> messages;
    bool offGuiThread = false;
    // SetMessageHandler() returns the handler it replaces, here the recorder from init(), which is
    // put back after the run.
    const MessageHandler recorder = SetMessageHandler([&](const Message& m) {
        // The flag accumulates with |=, so a single box from the worker thread is enough to fail
        // the check, even if a later one is on the GUI thread.
        offGuiThread |= QThread::currentThread() != qApp->thread();
        messages << m;
        return MessageAnswer::Ok;
    });
    QCOMPARE(runGate(), QStringList{});
    SetMessageHandler(recorder);
    QVERIFY(!offGuiThread);
    // The order matters: the diagnostics of the failed query come first, then the exit notice that
    // follows from having no version.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].caption, u"진단 정보"_s);
    QCOMPARE(messages[1].text, u"프로그램을 종료 합니다."_s);
    QCOMPARE(messages[1].icon, MessageIcon::Warning);
    // With no answer there is no server time, so the clock must stay untouched.
    QVERIFY(m_clock->times.isEmpty());
}

void TestStartup::missingSetupToldOnce_data()
{
    // The settings of the store beside the tests' ODBC set-up, which knows the reference database's
    // driver only ("KELD PostgreSQL"): no "SQL Server" there, as under Wine.
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detailNames");
    const QString contact = u" 본사 전산 담당자에게 연락해 주세요."_s;
    QTest::newRow("a first start after a setup that named nothing")
        << QVariantMap{}
        << u"데이터베이스에 연결할 수 없습니다. 이 PC에는 데이터베이스 서버가 지정되어 있지 않고, "
           u"데이터베이스 "
           u"드라이버(SQL Server)도 설치되어 있지 않습니다.\n\n서버는 KELD를 설치하는 관리자가 설치할 때 "
           u"지정하고, 드라이버는 이 PC를 관리하는 관리자가 설치합니다."_s +
               contact
        << u"DB_SERVER, DB_CONNECTION: 없음"_s;
    QTest::newRow("a server, and no such driver on the PC")
        << QVariantMap{{u"DB_SERVER"_s, u"db.example.internal"_s}}
        << u"데이터베이스에 연결할 수 없습니다. 이 PC에는 데이터베이스 드라이버(SQL Server)가 설치되어 있지 "
           u"않습니다.\n\n드라이버는 이 PC를 관리하는 관리자가 설치합니다."_s +
               contact
        << u"DB_SERVER: db.example.internal, DB_PORT: 4217"_s;
    QTest::newRow("the driver is there, no server named: the default address answers nothing")
        << QVariantMap{{u"DB_DRIVER"_s, u"{KELD PostgreSQL}"_s},
                       {u"DB_PORT_STYLE"_s, u"key"_s},
                       {u"DB_PORT"_s, 1}}
        << u"데이터베이스에 연결할 수 없습니다. 이 PC에는 데이터베이스 서버가 지정되어 있지 않습니다.\n\n"
           u"서버는 KELD를 설치하는 관리자가 설치할 때 지정합니다."_s +
               contact
        << u"DB_DRIVER: {KELD PostgreSQL}"_s;
    QTest::newRow("a connection string naming a driver that is not installed")
        << QVariantMap{{u"DB_CONNECTION"_s,
                        u"DRIVER={Shop Driver 9};SERVER=127.0.0.1;PORT=1;UID=u;PWD=Sekr3t-pw;"_s}}
        << u"데이터베이스에 연결할 수 없습니다. 이 PC에는 데이터베이스 드라이버(Shop Driver 9)가 설치되어 "
           u"있지 않습니다.\n\n드라이버는 이 PC를 관리하는 관리자가 설치합니다."_s +
               contact
        << u"DB_CONNECTION: 설정됨, 드라이버 Shop Driver 9"_s;
}

void TestStartup::missingSetupToldOnce()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, text);
    QFETCH(QString, detailNames);
    // A settings store as a fresh setup leaves it: nothing of the database in it.
    m_settings.reset();
    m_settings = std::make_unique<FreshSettings>();
    SetSettingValue(QString::fromLatin1(kSyncClockKey), true);
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        SetSettingValue(it.key(), it.value());
    QCOMPARE(runGate(), QStringList{});
    // One box, the clerk's, and no exit box after it; the driver manager's words behind its detail
    // button, the password of the connection string in neither.
    QCOMPARE(m_messages->texts(), QStringList{text});
    const Message& shown = m_messages->messages().front();
    QCOMPARE(shown.caption, ProgramName());
    QCOMPARE(shown.icon, MessageIcon::Warning);
    QVERIFY2(shown.detail.startsWith(u"설정: "_s + SettingsPlace() + u'\n'), qPrintable(shown.detail));
    QVERIFY2(shown.detail.contains(detailNames), qPrintable(shown.detail));
    QVERIFY2(shown.detail.contains(u"SQLSTATE:"_s), qPrintable(shown.detail));
    QVERIFY(!shown.detail.contains(u"Sekr3t"_s));
    QVERIFY(!shown.detail.contains(u"ColdWinter"_s));
    QVERIFY(m_clock->times.isEmpty());
}

void TestStartup::heldBack_data()
{
    // While the database names 107, what this PC remembers of 107 decides: the update, or its own
    // main window (showing its own version) with the reason told once.
    QTest::addColumn<int>("failed");   // UPDATE_FAILED_VERSION
    QTest::addColumn<int>("attempts"); // tries of 107 in the last minute
    QTest::addColumn<QStringList>("branches");
    QTest::addColumn<QString>("notice");
    const QString failedText = update::msg::RunsOwnVersion(u"Ver 1. 07"_s, u"Ver 1. 06"_s, true);
    const QString spacedText = update::msg::RunsOwnVersion(u"Ver 1. 07"_s, u"Ver 1. 06"_s, false);
    QTest::newRow("nothing remembered") << 0 << 0 << QStringList{u"update 107"_s} << QString();
    QTest::newRow("107 did not come up") << 107 << 0 << QStringList{u"main"_s} << failedText;
    QTest::newRow("another version did not come up") << 105 << 0 << QStringList{u"update 107"_s} << QString();
    QTest::newRow("a retry at once") << 0 << 1 << QStringList{u"update 107"_s} << QString();
    QTest::newRow("two tries in the minute") << 0 << 2 << QStringList{u"main"_s} << spacedText;
}

void TestStartup::heldBack()
{
    QFETCH(int, failed);
    QFETCH(int, attempts);
    QFETCH(QStringList, branches);
    QFETCH(QString, notice);
    RefDb::Psql(u"update versions set version = 107 where product = 'KELD'"_s);
    {
        update::UpdateRecord record{failed, 0, {}, 0};
        for (int i = 0; i < attempts; ++i)
            record = update::WithAttempt(record, 107, QDateTime::currentSecsSinceEpoch() - 30);
        update::WriteUpdateRecord(*OpenSettings(), record);
    }
    QCOMPARE(runGate(), branches);
    QCOMPARE(app()->notice, notice);
    if (branches == QStringList{u"main"_s})
        QCOMPARE(app()->shownVersion, u"Ver 1. 06"_s);
    // Told once: the next start opens the window without a word.
    app()->branches.clear();
    app()->notice.clear();
    QCOMPARE(runGate(), branches);
    QCOMPARE(app()->notice, QString());
    QCOMPARE(m_messages->texts(), QStringList{});

    // Once the database names this version, nothing is held back any more.
    RefDb::Psql(u"update versions set version = 106 where product = 'KELD'"_s);
    runGate();
    QCOMPARE(update::ReadUpdateRecord(*OpenSettings()), update::UpdateRecord{});
}

void TestStartup::givesTheSignOnceTheWindowIsBuilt()
{
    // An updater waits for this program at this version: start-up gives the sign before the
    // database has answered (a slow database must not make a good version look broken), also
    // when no window is to open.
    const QString self = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    QVERIFY(update::WriteHandOff({self, kOwnVersion}));
    RefDb::Psql(u"update versions set version = 0 where product = 'KELD'"_s);
    QCOMPARE(runGate(), QStringList{});
    QVERIFY(update::CameUp(kOwnVersion));
    // Not for another version.
    QVERIFY(update::WriteHandOff({self, kOwnVersion + 1}));
    runGate();
    QVERIFY(!update::CameUp(kOwnVersion + 1));
    update::ClearHandOff();
}

void TestStartup::windowWaitsForVersion_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("branches");
    QTest::addColumn<QString>("shownVersion");
    QTest::addColumn<QString>("shownId");
    QTest::addColumn<QString>("plainPasswordLeft");
    // The expected password is empty because opening the window reads the remembered sign-in, and
    // that erases the clear text from the settings.
    QTest::newRow("106: the window opens with the remembered sign-in")
        << QString() << QStringList{u"main"_s} << u"Ver 1. 06"_s << u"demoshop"_s << QString();
    // The password still being "old-plain" afterwards shows that the sign-in was never read; the
    // label and ID stay empty because RunMainWindow() did not run.
    QTest::newRow("0: nothing remembered is touched")
        << u"update versions set version = 0 where product = 'KELD'"_s << QStringList{} << QString()
        << QString() << u"old-plain"_s;
}

void TestStartup::windowWaitsForVersion()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, branches);
    QFETCH(QString, shownVersion);
    QFETCH(QString, shownId);
    QFETCH(QString, plainPasswordLeft);
    // The window is built while the database answers, but the remembered sign-in (here with a
    // password an older installation left in the clear, which reading it erases) waits for the answer.
    SetSettingValue(u"CHECK_ID"_s, 1);
    SetSettingValue(u"USER_ID"_s, u"demoshop"_s);
    SetSettingValue(u"USER_PW"_s, u"old-plain"_s);
    if (!sql.isEmpty())
        RefDb::Psql(sql);
    QCOMPARE(runGate(), branches);
    QCOMPARE(app()->shownVersion, shownVersion);
    QCOMPARE(app()->shownId, shownId);
    QCOMPARE(SettingValue(u"USER_PW"_s).toString(), plainPasswordLeft);
}

void TestStartup::clockSetFromServerTime()
{
    // The reference server reports its own local time; the clock is set to it once.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    app()->QueryVersion();
    QCOMPARE(m_clock->times.size(), 1);
    QVERIFY(m_clock->times[0] >= before && m_clock->times[0] <= QDateTime::currentDateTime().addSecs(5));

    // No row: nothing is set from the missing value.
    m_clock->times.clear();
    RefDb::Psql(u"delete from versions where product = 'KELD'"_s);
    // A missing row is reported as version 0, the value that the gate answers with the exit
    // message.
    QCOMPARE(app()->QueryVersion(), 0);
    QVERIFY(m_clock->times.isEmpty());
}

void TestStartup::clockSyncOff()
{
    SetSettingValue(QString::fromLatin1(kSyncClockKey), false);
    // The version is still returned; the setting turns off only the setting of the clock.
    QCOMPARE(app()->QueryVersion(), 106);
    QVERIFY(m_clock->times.isEmpty());
}

void TestStartup::updaterVersionTakenWhole()
{
    // Two characters plus 61 nines make 63. The stored text has five more, 68 in all, and only the
    // first 63 are expected back.
    const QString v63 = u"1."_s + QString(61, u'9');
    RefDb::Psql(u"update versions set updater_version = '%1' where product = 'KELD'"_s.arg(v63 + u"12345"_s));
    app()->QueryVersion();
    QCOMPARE(app()->m_strUpdaterVersion, v63);
    // A short version after the long one shows that nothing of the earlier 63 characters is left
    // behind it.
    RefDb::Psql(u"update versions set updater_version = '1.0.0.7' where product = 'KELD'"_s);
    app()->QueryVersion();
    QCOMPARE(app()->m_strUpdaterVersion, u"1.0.0.7"_s);
}

void TestStartup::fieldsMirrorTheSession()
{
    // The design's fields follow the session: its sign-in, then the balance after a transfer.
    // Texts keep 63 characters and their terminator.
    Shop shop;
    shop.nPartnerId = 1001;
    shop.strExtra1 = u"서면 한우마을"_s;
    shop.nGroupId = 10;
    shop.nPosX = 4059200;
    shop.nPosY = 2157700;
    shop.strPhone = u"0518081234"_s;
    shop.nMileage = 5000;
    shop.strAddress = QString(70, u'가');
    // The four rates differ from one another, so a field mirrored from the wrong rate fails its
    // comparison.
    shop.fCashRate = 5.0f;
    shop.fCardRate = 0.7f;
    shop.fMileageRate = 2.0f;
    shop.fRate4 = 10.0f;
    // init() does not sign out, so this relies on no earlier case having signed in. The shop stays
    // signed in for the cases that follow.
    QCOMPARE(app()->m_bSignedIn, 0);
    app()->GetSession().SignIn(shop);
    QCOMPARE(app()->m_bSignedIn, 1);
    QCOMPARE(app()->m_nPartnerId, 1001);
    QCOMPARE(app()->m_nGroupId, 10);
    QCOMPARE(app()->m_nPosX, 4059200);
    QCOMPARE(app()->m_nPosY, 2157700);
    QCOMPARE(app()->m_nMileage, 5000);
    QCOMPARE(app()->m_fCardRate, 0.7f);
    QCOMPARE(app()->m_fCashRate, 5.0f);
    QCOMPARE(app()->m_fMileageRate, 2.0f);
    QCOMPARE(app()->m_fRate4, 10.0f);
    QCOMPARE(QString::fromUtf16(app()->m_szExtra1), u"서면 한우마을"_s);
    QCOMPARE(QString::fromUtf16(app()->m_szPhone), u"0518081234"_s);
    // fromUtf16() without a length reads up to the terminator. Of the 70 syllables, one UTF-16
    // unit each, 63 remain and the 64th unit ends the text.
    QCOMPARE(QString::fromUtf16(app()->m_szAddress), QString(63, u'가'));
    app()->GetSession().SetMileage(1234);
    // One SetMileage() call must reach both the application's field and the session's own shop.
    QCOMPARE(app()->m_nMileage, 1234);
    QCOMPARE(app()->GetSession().GetShop().nMileage, 1234);
}

namespace {
// Starts this test program again as a second copy; returns its exit code and what it showed.
std::pair<int, QString> runSecondCopy()
{
    QProcess second;
    // The child inherits KELD_INSTANCE_DIR from this process, so it looks for the marker in the
    // same folder and finds it taken.
    second.start(QCoreApplication::applicationFilePath(), {u"--second-copy"_s});
    // The first copy must keep answering while the second one asks.
    while (!second.waitForFinished(20))
        QCoreApplication::processEvents();
    return {second.exitCode(), QString::fromUtf8(second.readAllStandardOutput()).trimmed()};
}
} // namespace

void TestStartup::secondCopyRaisesShownWindow()
{
#ifdef Q_OS_WIN
    // Windows finds the first copy's window with FindWindow; the offscreen platform makes none.
    // (client-signin.sh starts a second KELD.exe beside a shown one.)
    if (QGuiApplication::platformName() == u"offscreen")
        QSKIP("the offscreen platform has no Windows windows to find");
#endif
    CKELDDlg window(app()->GetSession()); // found by the title it gives itself
    // Starting minimized makes the raising visible: the final check passes only if the second
    // copy's request restored the window.
    window.showMinimized();
    // A minimized window may never be exposed on some platforms, so being minimized is accepted as
    // well.
    QVERIFY(QTest::qWaitForWindowExposed(&window) || window.isMinimized());
    const auto [code, shown] = runSecondCopy();
    QCOMPARE(code, 0);
    // Empty output means that the second copy found the window and had no message to show.
    QCOMPARE(shown, QString());
    QVERIFY(!window.isMinimized());
}

void TestStartup::secondCopyWithoutWindowShowsMessage()
{
    // No main window is alive here, so the second copy has nothing to raise and falls back to its
    // message.
    const auto [code, shown] = runSecondCopy();
    QCOMPARE(code, 0);
    QCOMPARE(shown, u"가맹점 관리 APP가 실행중입니다. 강제 종료 해주세요."_s);
}

void TestStartup::markerThatCannotBeWrittenKeepsNobodyOut()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the marker in a named mutex, not in a file");
#endif
    QTemporaryDir dir;
    QFile file(dir.filePath(u"plain-file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The path runs through a plain file, so no folder can be made there. Acquire() must still
    // succeed: a marker that cannot be written counts as free.
    SingleInstance first(file.fileName() + u"/below-a-file"_s);
    QVERIFY(first.Acquire());

    SingleInstance created(dir.filePath(u"not/yet/there"_s)); // the folder is made on demand
    QVERIFY(created.Acquire());
    // The same folder is asked for while the previous object still holds it, so this one is
    // refused.
    SingleInstance second(dir.filePath(u"not/yet/there"_s));
    QVERIFY(!second.Acquire());
}

int main(int argc, char** argv)
{
    QTemporaryDir instanceDir;
    // This must be set before the application object exists. It gives the run a marker of its own,
    // apart from that of an installed program; a second copy keeps the inherited value instead.
    if (argc < 2 || qstrcmp(argv[1], "--second-copy") != 0)
        qputenv("KELD_INSTANCE_DIR", instanceDir.path().toLocal8Bit());
    TestApp app(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--second-copy") == 0) {
        // The second copy prints its messages rather than opening boxes, as UTF-8, which is how
        // runSecondCopy() decodes them.
        SetMessageHandler([](const Message& m) {
            std::printf("%s\n", qUtf8Printable(m.text));
            return MessageAnswer::Ok;
        });
        // Exit code 0 stands for InitInstance() returning false, which is the right outcome for a
        // copy that finds another one running.
        return app.InitInstance() ? 1 : 0;
    }
    if (!app.Instance().Acquire())
        qFatal("instance marker taken");
    // Without listening, a second copy's request would not reach RaiseMainWindow() in this
    // process.
    app.Instance().Listen(&CKELDApp::RaiseMainWindow);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
