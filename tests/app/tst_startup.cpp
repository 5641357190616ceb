// Start-up: the version gate, the clock and the single instance.
#include "app/CKELDApp.h"
#include "app/CKELDDlg.h"
#include "app/Settings.h"
#include "app/VersionQuery.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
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

protected:
    void RunMainWindow() override { branches << u"main"_s; }
    void RunUpdate(int version) override { branches << u"update %1"_s.arg(version); }
};

TestApp* app()
{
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
    void clockSetFromServerTime();
    void clockSyncOff();
    void updaterVersionTakenWhole();
    void secondCopyRaisesShownWindow();
    void secondCopyWithoutWindowShowsMessage();
    void markerThatCannotBeWrittenKeepsNobodyOut();

private:
    // Runs the gate the way start-up does, without the single-instance step.
    QStringList runGate();
    std::unique_ptr<FreshSettings> m_settings;
    std::unique_ptr<MessageRecorder> m_messages;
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
    app()->m_nVersion = 0;
}

void TestStartup::cleanup()
{
    m_messages.reset();
    m_settings.reset();
}

QStringList TestStartup::runGate()
{
    const int v = app()->QueryVersion();
    switch (ChooseStartBranch(v)) {
    case StartBranch::Exit: AppMessage(u"프로그램을 종료 합니다."_s); break;
    case StartBranch::Update: app()->branches << u"update %1"_s.arg(v); break;
    case StartBranch::MainWindow: app()->branches << u"main"_s; break;
    }
    return app()->branches;
}

void TestStartup::versionGate_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("branches");
    QTest::addColumn<QStringList>("messages");
    const QStringList exit{u"프로그램을 종료 합니다."_s};
    QTest::newRow("106 opens the main window") << QString() << QStringList{u"main"_s} << QStringList{};
    QTest::newRow("105 updates") << u"update versions set version = 105 where product = 'KELD'"_s
                                 << QStringList{u"update 105"_s} << QStringList{};
    QTest::newRow("107 updates") << u"update versions set version = 107 where product = 'KELD'"_s
                                 << QStringList{u"update 107"_s} << QStringList{};
    QTest::newRow("0 exits") << u"update versions set version = 0 where product = 'KELD'"_s << QStringList{} << exit;
    QTest::newRow("-1 exits") << u"update versions set version = -1 where product = 'KELD'"_s << QStringList{}
                              << exit;
    QTest::newRow("no row exits") << u"delete from versions where product = 'KELD'"_s << QStringList{} << exit;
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
    SetSettingValue(u"DB_CONNECTION"_s, RefDb::ConnectionString().replace(QRegularExpression(u"PORT=\\d+"_s),
                                                                          u"PORT=1"_s));
    QCOMPARE(runGate(), QStringList{});
    const auto messages = m_messages->messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].caption, u"진단 정보"_s);
    QCOMPARE(messages[1].text, u"프로그램을 종료 합니다."_s);
    QCOMPARE(messages[1].icon, MessageIcon::Warning);
    QVERIFY(m_clock->times.isEmpty());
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
    QCOMPARE(app()->QueryVersion(), 0);
    QVERIFY(m_clock->times.isEmpty());
}

void TestStartup::clockSyncOff()
{
    SetSettingValue(QString::fromLatin1(kSyncClockKey), false);
    QCOMPARE(app()->QueryVersion(), 106);
    QVERIFY(m_clock->times.isEmpty());
}

void TestStartup::updaterVersionTakenWhole()
{
    const QString v63 = u"1."_s + QString(61, u'9');
    RefDb::Psql(u"update versions set updater_version = '%1' where product = 'KELD'"_s.arg(v63 + u"12345"_s));
    app()->QueryVersion();
    QCOMPARE(app()->m_strUpdaterVersion, v63);
    RefDb::Psql(u"update versions set updater_version = '1.0.0.7' where product = 'KELD'"_s);
    app()->QueryVersion();
    QCOMPARE(app()->m_strUpdaterVersion, u"1.0.0.7"_s);
}

namespace {
// Starts this test program again as a second copy; returns its exit code and what it showed.
std::pair<int, QString> runSecondCopy()
{
    QProcess second;
    second.start(QCoreApplication::applicationFilePath(), {u"--second-copy"_s});
    // The first copy must keep answering while the second one asks.
    while (!second.waitForFinished(20))
        QCoreApplication::processEvents();
    return {second.exitCode(), QString::fromUtf8(second.readAllStandardOutput()).trimmed()};
}
} // namespace

void TestStartup::secondCopyRaisesShownWindow()
{
    CKELDDlg window; // found by the title it gives itself
    window.showMinimized();
    QVERIFY(QTest::qWaitForWindowExposed(&window) || window.isMinimized());
    const auto [code, shown] = runSecondCopy();
    QCOMPARE(code, 0);
    QCOMPARE(shown, QString());
    QVERIFY(!window.isMinimized());
}

void TestStartup::secondCopyWithoutWindowShowsMessage()
{
    const auto [code, shown] = runSecondCopy();
    QCOMPARE(code, 0);
    QCOMPARE(shown, u"가맹점 관리 APP가 실행중입니다. 강제 종료 해주세요."_s);
}

void TestStartup::markerThatCannotBeWrittenKeepsNobodyOut()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"plain-file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    SingleInstance first(file.fileName() + u"/below-a-file"_s);
    QVERIFY(first.Acquire());

    SingleInstance created(dir.filePath(u"not/yet/there"_s)); // the folder is made on demand
    QVERIFY(created.Acquire());
    SingleInstance second(dir.filePath(u"not/yet/there"_s));
    QVERIFY(!second.Acquire());
}

int main(int argc, char** argv)
{
    QTemporaryDir instanceDir;
    if (argc < 2 || qstrcmp(argv[1], "--second-copy") != 0)
        qputenv("KELD_INSTANCE_DIR", instanceDir.path().toLocal8Bit());
    TestApp app(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--second-copy") == 0) {
        SetMessageHandler([](const Message& m) { std::printf("%s\n", qUtf8Printable(m.text)); });
        return app.InitInstance() ? 1 : 0;
    }
    if (!app.Instance().Acquire())
        qFatal("instance marker taken");
    app.Instance().Listen(&CKELDApp::RaiseMainWindow);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
