// The update dialog: its template and timer, Cancel before the first tick, and the update sequence
// with every failure row's messages in order, against the update server on loopback.
#include "UpdateTestSupport.h"
#include "base/Settings.h"
#include "support/TestSupport.h"
#include "update/CDlgUpdate.h"
#include "update/Download.h"
#include "update/ProductVersion.h"
#include "update/UpdateMessages.h"
#include "update/UpdateProtocol.h"
#include "update/UpdateState.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using namespace keld;
using namespace keld::test;
using namespace keld::update;
using namespace Qt::StringLiterals;

namespace {

const QString kUpdaterVersion = QStringLiteral(KELD_UPDATER_VERSION);

// Replaces the two places where the dialog meets the real system: the path of the running program
// and the start of the updater. Tests can then run the sequence in a temporary folder and see
// which updater it would have started.
class TestDlg : public CDlgUpdate
{
public:
    // A dialog as start-up hands it over: the updater version the database expects, the server on
    // loopback.
    TestDlg(QString program, const QString& updaterVersion) : m_path(std::move(program))
    {
        m_strUpdaterVersion = updaterVersion;
        m_strUpdateServer = u"127.0.0.1"_s;
    }
    QStringList started;
    bool realStart = false; // the dialog's own start of the updater, not the recorder
    using CDlgUpdate::reject;

protected:
    QString ModuleFileName() const override { return m_path; }
    bool StartUpdater(const QString& path) override
    {
        if (realStart)
            return CDlgUpdate::StartUpdater(path);
        // Records the path and reports success, so the sequence goes on as if the updater were
        // running.
        started << path;
        return true;
    }

private:
    QString m_path;
};

// Repeats a run of 23 values. Seeds 'a' and 'b' give contents of equal length that differ at every
// position, so a changed file cannot be told by its size.
QByteArray programBytes(int size, char seed = 'a')
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i % 23);
    return b;
}

// Counts paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the widget still paints.
        return false;
    }
};

} // namespace

// Each row gets a new server, folder and settings from init(). Qt Test runs the _data functions
// before init(), when the fixture is still empty, so rows carry an Arrange function that the test
// calls later, before it builds the dialog.
class TestDlgUpdate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void templateAndTimer();
    void cancelBeforeFirstTick();
    void runsOnceWhilePaintingAndIgnoresCancel();
    void sequence_data();
    void sequence();
    void updaterCurrent_data();
    void updaterCurrent();
    void updaterFetchedOnlyWhenNeeded_data();
    void updaterFetchedOnlyWhenNeeded();

public:
    using Arrange = std::function<void(TestDlgUpdate&)>;

    // The fixture the rows arrange.
    QString cache() const { return m_dir->filePath(u"cache"_s); }
    QString program() const { return m_dir->filePath(u"app/KELD"_s); }
    // Where the sequence is expected to put the new program: beside the running one, under another
    // name.
    QString target() const { return m_dir->filePath(u"app/KEL"_s); }
    void usePort(quint16 port) { SetSettingValue(u"UPDATE_PORT"_s, port); }
    // A current, signed updater in the cache folder, so the sequence goes straight to the program.
    void placeCurrentUpdater(bool signature = true);
    // init() serves only the program. Rows that must fetch the updater call this first; otherwise
    // the server has none to give.
    void serveUpdater()
    {
        m_server->put(u"updater/Zrrn.exe"_s, ReadFile(QStringLiteral(KELD_UPDATER_PATH)),
                      "kind:2200 version:0");
    }
    std::unique_ptr<UpdateServer> m_server;
    std::unique_ptr<ScriptedServer> m_scripted;
    QByteArray m_program;
    QString m_updaterVersion; // what the database expects of the updater
    // Set by a row and copied into the dialog by sequence(), because the dialog does not exist yet
    // when the row is arranged.
    bool m_realStart = false;

private:
    std::unique_ptr<FreshSettings> m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MessageRecorder> m_messages;
};

// Lets a std::function travel through QVariant, which addColumn and QFETCH need for the Arrange
// column.
Q_DECLARE_METATYPE(TestDlgUpdate::Arrange)

void TestDlgUpdate::init()
{
    m_settings = std::make_unique<FreshSettings>();
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(m_dir->filePath(u"app"_s));
    WriteFile(program(), "the running program");
    m_server = std::make_unique<UpdateServer>();
    m_program = programBytes(2500);
    m_updaterVersion = kUpdaterVersion;
    m_realStart = false;
    // Stored under the version number the tests ask for, with a signature whose comment names the
    // same kind and version. Several rows below break exactly one of these matches.
    m_server->put(u"program/107"_s, m_program, "kind:2223 version:107");
    SetSettingValue(u"UPDATE_SERVER"_s, u"127.0.0.1"_s);
    usePort(m_server->port());
    SetSettingValue(u"UPDATE_CACHE_DIR"_s, cache());
    SetSettingValue(u"UPDATE_STALL_SECONDS"_s, 1);
    m_messages = std::make_unique<MessageRecorder>();
}

void TestDlgUpdate::cleanup()
{
    // Takes the fixture down in an order that stops both servers before the temporary folder goes;
    // resetting the scripted one joins its thread.
    m_messages.reset();
    m_scripted.reset();
    m_server.reset();
    m_dir.reset();
    m_settings.reset();
}

// With signature false the updater has the right version but no signature beside it. WriteFile
// sets no execute permission, which the row with the failing start relies on.
void TestDlgUpdate::placeCurrentUpdater(bool signature)
{
    const QString path = QDir(cache()).filePath(u"Zrrn.exe"_s);
    WriteFile(path, ReadFile(QStringLiteral(KELD_UPDATER_PATH)));
    if (signature)
        Sign(path, "kind:2200 version:0");
}

void TestDlgUpdate::templateAndTimer()
{
    TestDlg dlg(program(), m_updaterVersion);
    QCOMPARE(dlg.parent(), nullptr);
    QCOMPARE(dlg.windowTitle(), u"프로그램 업그레이드 중입니다."_s);
    auto* cancel = Control<QPushButton>(&dlg, 2);
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), u"취소"_s);
    QCOMPARE(Control<QProgressBar>(&dlg, 1048), dlg.m_wndProgress);
    QVERIFY(dlg.m_wndProgress);
    // Side by side on one row: the bar left of the button, the dialog wider than both.
    QVERIFY(dlg.m_wndProgress->geometry().right() < cancel->geometry().left());
    QVERIFY(dlg.width() > cancel->geometry().right());
    QCOMPARE(dlg.m_nTargetVersion, 0);

    // The timer is found by its object name. It must be idle until the dialog is shown, so merely
    // constructing a dialog starts no update.
    auto* timer = dlg.findChild<QTimer*>(u"100"_s);
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    dlg.show();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 500);
    QCOMPARE(dlg.m_wndProgress->minimum(), 0);
    QCOMPARE(dlg.m_wndProgress->maximum(), 100);
    QCOMPARE(dlg.m_wndProgress->value(), 0);
    // The event loop does not run between show() and this call, so no tick can start the sequence
    // here.
    dlg.reject();
}

void TestDlgUpdate::cancelBeforeFirstTick()
{
    // Everything an update needs is on the server, so the absence of a request below is due to
    // Cancel and not to a missing file.
    serveUpdater();
    TestDlg dlg(program(), m_updaterVersion);
    dlg.m_nTargetVersion = 107;
    dlg.open();
    auto* timer = dlg.findChild<QTimer*>(u"100"_s);
    QVERIFY(timer->isActive());
    QTest::mouseClick(Control<QPushButton>(&dlg, 2), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!timer->isActive()); // the sequence can no longer start
    QCOMPARE(dlg.started, QStringList{});
    // The UpdateServer constructor has already taken the line that names the port, so an empty log
    // means that no request was logged.
    QCOMPARE(m_server->log(), QStringList{});
    QVERIFY(!QFile::exists(target()));
    QCOMPARE(m_messages->texts(), QStringList{});
}

void TestDlgUpdate::runsOnceWhilePaintingAndIgnoresCancel()
{
    // The program arrives slowly in pieces: the bar moves, the dialog paints, and Cancel pressed
    // meanwhile does not close the dialog before the sequence has run to its end.
    placeCurrentUpdater();
    // 28000 bytes in pieces of 700 make 40 pieces, and with 20 ms after each the download lasts at
    // least 800 ms. That is longer than the 500 ms timer interval, so a timer left running would
    // tick again during the sequence.
    const QByteArray slow = programBytes(28000, 'k');
    m_scripted = std::make_unique<ScriptedServer>([slow](QTcpSocket& s, quint16 kind, quint16) {
        if (kind == kKindProgram) {
            s.write(MakeAnswerHeader(quint32(slow.size())));
            for (int at = 0; at < slow.size(); at += 700) {
                s.write(slow.mid(at, 700));
                s.waitForBytesWritten(5000);
                QThread::msleep(20);
            }
        } else {
            s.write(MakeAnswerHeader(0));
        }
        s.waitForBytesWritten(5000);
    });
    usePort(m_scripted->port());
    // The scripted server has no signatures to offer, so checking must be off for the program to
    // be accepted.
    SetSettingValue(u"UPDATE_VERIFY"_s, false);

    TestDlg dlg(program(), m_updaterVersion);
    dlg.m_nTargetVersion = 107;
    QList<int> positions;
    PaintCounter paints;
    dlg.m_wndProgress->installEventFilter(&paints);
    int paintsBefore = -1;
    bool visibleAfterCancel = false;
    // Cancel is pressed once the program is on its way.
    connect(dlg.m_wndProgress, &QProgressBar::valueChanged, this, [&](int v) {
        positions << v;
        // paintsBefore doubles as the flag for a single click: it is -1 until the bar first
        // reaches 10. The click happens inside the progress signal, so it reaches the dialog in
        // the middle of the download.
        if (v >= 10 && paintsBefore < 0) {
            paintsBefore = paints.paints;
            QTest::mouseClick(Control<QPushButton>(&dlg, 2), Qt::LeftButton);
            visibleAfterCancel = dlg.isVisible();
        }
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QVERIFY(visibleAfterCancel);
    QVERIFY2(positions.size() >= 5, qPrintable(u"bar positions: %1"_s.arg(positions.size())));
    // The bar may stand still but must never go back.
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    QVERIFY2(paints.paints > paintsBefore && paintsBefore >= 0, "no painting during the download");
    // Exactly one start, together with the single connection checked below, shows that the
    // sequence ran once.
    QCOMPARE(dlg.started, QStringList{QDir::toNativeSeparators(QDir(cache()).filePath(u"Zrrn.exe"_s))});
    QCOMPARE(ReadFile(target()), slow);
    QCOMPARE(m_messages->texts(), QStringList{});
    QCOMPARE(m_scripted->connections(), 1);
}

void TestDlgUpdate::sequence_data()
{
    QTest::addColumn<Arrange>("arrange");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("programInPlace"); // the new program file took its name

    const QString unreachable = msg::ServerUnreachable();
    const QString failed = msg::ServerUnreachableSequence();
    auto scripted = [](std::function<void(QTcpSocket&)> answer) {
        return Arrange([answer](TestDlgUpdate& t) {
            t.placeCurrentUpdater();
            t.m_scripted =
                std::make_unique<ScriptedServer>([answer](QTcpSocket& s, quint16, quint16) { answer(s); });
            t.usePort(t.m_scripted->port());
        });
    };
    auto write = [](QTcpSocket& s, const QByteArray& b) {
        s.write(b);
        s.waitForBytesWritten(5000);
    };

    QTest::newRow("all good") << Arrange([](TestDlgUpdate& t) { t.serveUpdater(); }) << QStringList{} << true;
    QTest::newRow("server unreachable") << Arrange([](TestDlgUpdate& t) { t.usePort(ClosedPort()); })
                                        << QStringList{unreachable, failed} << false;
    QTest::newRow("short header") << scripted([=](QTcpSocket& s) {
        write(s, MakeAnswerHeader(2500).left(6));
    }) << QStringList{failed} << false;
    QTest::newRow("foreign signature words") << scripted([=](QTcpSocket& s) {
        write(s, QByteArray::fromHex("fefa0000c4090000") + QByteArray(2500, 'x'));
    }) << QStringList{failed} << false;
    QTest::newRow("size 0") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        QFile::remove(QDir(t.m_server->root()).filePath(u"program/107"_s));
    }) << QStringList{msg::FileNotFound(), failed}
                            << false;
    QTest::newRow("updater size 0") << Arrange([](TestDlgUpdate&) {})
                                    << QStringList{msg::FileNotFound(), failed} << false;
    QTest::newRow("destination cannot be created") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        QDir(t.m_dir->filePath(u"app"_s)).removeRecursively();
    }) << QStringList{msg::CloseRunningPrograms(), failed}
                                                   << false;
    QTest::newRow("server closes early")
        << scripted([=](QTcpSocket& s) { write(s, MakeAnswerHeader(2500) + QByteArray(2000, 'x')); })
        << QStringList{failed} << false;
    QTest::newRow("zrup.ini cannot be created") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        QDir().mkpath(QDir(t.cache()).filePath(u"zrup.ini"_s));
    }) << QStringList{msg::HandOffFailed()} << true;
    // Both leave nothing of the update, so that the next start fetches a sound updater.
    QTest::newRow("updater cannot be started") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        t.placeCurrentUpdater(); // written without leave to run it
        t.m_realStart = true;
    }) << QStringList{msg::UpdaterNotStarted()} << false;
    QTest::newRow("signed updater that is not a program") << Arrange([](TestDlgUpdate& t) {
        t.m_server->put(u"updater/Zrrn.exe"_s, "#!/no/such/interpreter\n", "kind:2200 version:0");
        t.m_realStart = true;
    }) << QStringList{msg::UpdaterNotStarted()} << false;
    // Signed as 107, but the file is another version (the updater, 1.0.0.x): an operator's slip.
    QTest::newRow("program carries another version") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        t.m_server->put(u"program/107"_s, ReadFile(QStringLiteral(KELD_UPDATER_PATH)),
                        "kind:2223 version:107");
    }) << QStringList{msg::VersionDisagrees(kUpdaterVersion, u"1.0.7"_s), failed}
                                                     << false;
    QTest::newRow("altered program") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        t.m_server->put(u"program/107"_s, programBytes(2500, 'b'));
    }) << QStringList{msg::SignatureInvalid(), failed}
                                     << false;
    QTest::newRow("program signed for another version") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        t.m_server->put(u"program/107"_s, t.m_program, "kind:2223 version:108");
    }) << QStringList{msg::SignatureInvalid(), failed} << false;
    QTest::newRow("program signed as the updater") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        t.m_server->put(u"program/107"_s, t.m_program, "kind:2200 version:107");
    }) << QStringList{msg::SignatureInvalid(), failed}
                                                   << false;
    QTest::newRow("updater without signature") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        QFile::remove(QDir(t.m_server->root()).filePath(u"updater/Zrrn.exe.minisig"_s));
    }) << QStringList{msg::SignatureMissing(), failed}
                                               << false;
    QTest::newRow("program without signature") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        QFile::remove(QDir(t.m_server->root()).filePath(u"program/107.minisig"_s));
    }) << QStringList{msg::SignatureMissing(), failed}
                                               << false;
    QTest::newRow("checking off, no signatures") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        QFile::remove(QDir(t.m_server->root()).filePath(u"updater/Zrrn.exe.minisig"_s));
        QFile::remove(QDir(t.m_server->root()).filePath(u"program/107.minisig"_s));
        SetSettingValue(u"UPDATE_VERIFY"_s, false);
    }) << QStringList{} << true;
    QTest::newRow("another public key in the settings") << Arrange([](TestDlgUpdate& t) {
        t.serveUpdater();
        SetSettingValue(u"UPDATE_PUBLIC_KEY"_s, MakeKeyPair(t.m_dir->path()).publicKey);
    }) << QStringList{msg::SignatureInvalid(), failed} << false;
}

void TestDlgUpdate::sequence()
{
    QFETCH(Arrange, arrange);
    QFETCH(QStringList, messages);
    QFETCH(bool, programInPlace);
    arrange(*this);

    TestDlg dlg(program(), m_updaterVersion);
    dlg.realStart = m_realStart;
    dlg.m_nTargetVersion = 107;
    const bool good = messages.isEmpty();
    QCOMPARE(dlg.RunUpdate(), good ? 1 : 0);
    QCOMPARE(m_messages->texts(), messages);
    const QString updater = QDir::toNativeSeparators(QDir(cache()).filePath(u"Zrrn.exe"_s));
    QCOMPARE(dlg.started, good ? QStringList{updater} : QStringList{});
    QCOMPARE(QFile::exists(target()), programInPlace);
    if (programInPlace)
        QCOMPARE(ReadFile(target()), m_program);
    // No partial or unchecked file under any name beside the program.
    QStringList beside = QDir(m_dir->filePath(u"app"_s)).entryList(QDir::Files);
    beside.removeAll(u"KELD"_s);
    beside.removeAll(u"KEL"_s);
    beside.removeAll(u"KEL.minisig"_s);
    QCOMPARE(beside, QStringList{});
    const QString ini = QDir(cache()).filePath(u"zrup.ini"_s);
    if (m_realStart) {
        QVERIFY(!QFile::exists(updater));
        QVERIFY(!QFile::exists(SignaturePath(updater)));
    }
    // The hand-off names what was checked: this program and 107; none is left after a failure.
    const auto handOff = ReadHandOff();
    QCOMPARE(bool(handOff), good);
    if (good) {
        QCOMPARE(handOff->program, QDir::toNativeSeparators(program()));
        QCOMPARE(handOff->version, 107);
        QCOMPARE(ForVersion(ReadUpdateRecord(*OpenSettings()), 107, QDateTime::currentSecsSinceEpoch())
                     .attempts.size(),
                 1);

        // The full path of the new file, UTF-16LE, no byte-order mark, terminator or line end.
        const QString path = QDir::toNativeSeparators(target());
        QByteArray expected;
        for (QChar c : path)
            expected += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
        QCOMPARE(ReadFile(ini), expected);
        QCOMPARE(ReadProductVersion(updater), std::optional<QString>(kUpdaterVersion));
        QVERIFY(QFile::permissions(updater) & QFile::ExeOwner);
    } else if (QFileInfo(ini).isFile()) {
        QFAIL("zrup.ini written after a failure");
    }
}

void TestDlgUpdate::updaterCurrent_data()
{
    QTest::addColumn<QString>("file"); // "updater", "none", "no version"
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("current");
    QTest::newRow("equal text") << u"updater"_s << kUpdaterVersion << true;
    QTest::newRow("different text") << u"updater"_s << u"1.0.0.99"_s << false;
    QTest::newRow("trailing blank") << u"updater"_s << kUpdaterVersion + u' ' << false;
    QTest::newRow("blank inside") << u"updater"_s << QString(kUpdaterVersion).replace(u'.', u". "_s) << false;
    QTest::newRow("leading zero") << u"updater"_s << u"0"_s + kUpdaterVersion << false;
    QTest::newRow("empty expected text") << u"updater"_s << QString() << false;
    QTest::newRow("no file") << u"none"_s << kUpdaterVersion << false;
    QTest::newRow("file without a version") << u"no version"_s << kUpdaterVersion << false;
}

void TestDlgUpdate::updaterCurrent()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QFETCH(bool, current);
    const QString path = QDir(cache()).filePath(u"Zrrn.exe"_s);
    if (file == u"updater")
        WriteFile(path, ReadFile(QStringLiteral(KELD_UPDATER_PATH)));
    else if (file == u"no version")
        WriteFile(path, ReadFile(QCoreApplication::applicationFilePath()));
    TestDlg dlg(program(), expected);
    QCOMPARE(dlg.IsUpdaterCurrent(path), current);
}

void TestDlgUpdate::updaterFetchedOnlyWhenNeeded_data()
{
    QTest::addColumn<Arrange>("arrange");
    QTest::addColumn<bool>("fetched");
    // The program and its signature make 2 requests, and a fetched updater with its signature
    // makes 4. With checking off no signature is asked for, which leaves 1.
    QTest::addColumn<int>("requests");
    QTest::newRow("current and signed: kept")
        << Arrange([](TestDlgUpdate& t) { t.placeCurrentUpdater(); }) << false << 2;
    // The right version alone is not enough: while checking is on, an updater without its
    // signature is fetched again.
    QTest::newRow("current, signature gone: fetched")
        << Arrange([](TestDlgUpdate& t) { t.placeCurrentUpdater(false); }) << true << 4;
    QTest::newRow("current, unsigned, checking off: kept") << Arrange([](TestDlgUpdate& t) {
        t.placeCurrentUpdater(false);
        SetSettingValue(u"UPDATE_VERIFY"_s, false);
    }) << false << 1;
    QTest::newRow("another version: fetched") << Arrange([](TestDlgUpdate& t) {
        t.placeCurrentUpdater();
        t.m_updaterVersion = u"1.0.0.99"_s;
    }) << true << 4;
    QTest::newRow("none: fetched") << Arrange([](TestDlgUpdate&) {}) << true << 4;
}

void TestDlgUpdate::updaterFetchedOnlyWhenNeeded()
{
    QFETCH(Arrange, arrange);
    QFETCH(bool, fetched);
    QFETCH(int, requests);
    // The updater is on the server in every row, so a row that does not fetch it has chosen not
    // to.
    serveUpdater();
    arrange(*this);
    TestDlg dlg(program(), m_updaterVersion);
    dlg.m_nTargetVersion = 107;
    QCOMPARE(dlg.RunUpdate(), 1);
    QCOMPARE(m_messages->texts(), QStringList{});
    // The log comes through a pipe from another process and may lag behind the finished update, so
    // the comparison is retried. This works because log() returns all lines so far, not just new
    // ones.
    QTRY_COMPARE(m_server->log().size(), requests);
    const QString log = m_server->log().join(u'\n');
    // A request for the updater or for its signature would show up here, so a kept updater must
    // cause neither.
    QCOMPARE(log.contains(u"kind=2200"_s), fetched);
    QVERIFY(log.contains(u"kind=2223 version=107"_s));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDlgUpdate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dlgupdate.moc"
