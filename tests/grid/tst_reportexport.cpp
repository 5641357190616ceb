// Export and copy of a list: the CSV file holds what the list shows and reads back through
// Python's CSV reader, a failed write tells why and leaves no file, Ctrl+S and Ctrl+C work from
// the keyboard, and the LIST_EXPORT setting switches it all off.
#include "support/TestSupport.h"

#include "base/Settings.h"
#include "grid/ReportCells.h"
#include "grid/ReportControl.h"
#include "grid/ReportExport.h"
#include "grid/ReportSetup.h"
#include "grid/TableText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace keld;
using namespace Qt::StringLiterals;

namespace {

class Row : public CReportRecord
{
public:
    Row(const QString& place, int amount, const QString& memo)
    {
        AddItem(new CItemIndex);
        AddItem(new CItemText(place));
        AddItem(new CItemNumber(amount));
        AddItem(new CItemText(memo));
    }
};

// Reads a CSV file with Python's standard reader; the rows as a list of lists.
QList<QStringList> readWithPython(const QString& path)
{
    QProcess python; // a Linux program: the Windows build's tests skip what needs it
    python.start(u"python3"_s, {u"-c"_s,
                                u"import csv, json, sys\n"
                                "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                "    json.dump(list(csv.reader(f)), sys.stdout)\n"_s,
                                path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

} // namespace

class TestReportExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<test::FreshSettings>();
        m_messages = std::make_unique<test::MessageRecorder>();
        m_pane = std::make_unique<QWidget>();
        m_pane->resize(600, 300);
        m_report = new CReportControl(m_pane.get());
        m_report->setGeometry(0, 40, 600, 260);
        m_edit = new QWidget(m_pane.get()); // something else in the pane that can take the focus
        m_edit->setFocusPolicy(Qt::StrongFocus);
        SetupReport(m_report);
        AddReportColumns(m_report, {{u"순번"_s, 30}, {u"출발지"_s, 100}, {u"금액"_s, 60}, {u"메모"_s, 200}});
        m_chosen.clear();
        m_asked = 0;
        m_suggested.clear();
        SetSavePathChooser([this](QWidget*, const QString& suggested) {
            ++m_asked;
            m_suggested = suggested;
            return m_chosen;
        });
    }
    void cleanup()
    {
        SetSavePathChooser({});
        m_pane.reset();
        m_messages.reset();
        m_settings.reset();
    }

    // What the list shows, tricky texts included, comes back unchanged through Python's reader;
    // texts a spreadsheet would run come back with the apostrophe that keeps them text.
    void roundTripThroughPython()
    {
#ifdef Q_OS_WIN
        QSKIP("reads the file back with Python's csv module, which the Windows build has not");
#endif
        const QString memo255 = QString(u"가나다라마"_s).repeated(51);
        QCOMPARE(memo255.size(), 255);
        const QList<std::pair<QString, QString>> memos{
            {u"쉼표, 있음"_s, u"쉼표, 있음"_s},
            {u"그 \"큰\" 집"_s, u"그 \"큰\" 집"_s},
            {u"첫줄\r\n둘째 줄\n셋째"_s, u"첫줄\r\n둘째 줄\n셋째"_s},
            {u"=HYPERLINK(\"http://x\")"_s, u"'=HYPERLINK(\"http://x\")"_s},
            {u"\u3000=HYPERLINK(\"http://x\")"_s, u"'\u3000=HYPERLINK(\"http://x\")"_s},
            {u"서울 강남구 역삼동"_s, u"서울 강남구 역삼동"_s},
            {memo255, memo255},
        };
        for (const auto& [memo, expected] : memos)
            m_report->AddRecord(new Row(u"가람동"_s, -1500, memo));
        m_report->Populate();

        QTemporaryDir dir(u"/tmp/export-XXXXXX"_s);
        const QString path = dir.filePath(u"목록.csv"_s);
        QVERIFY(SaveReportCsv(*m_report, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("\xEF\xBB\xBF"
                                          "순번,출발지"));

        const QList<QStringList> rows = readWithPython(path);
        QCOMPARE(rows.size(), memos.size() + 1);
        QCOMPARE(rows[0], (QStringList{u"순번"_s, u"출발지"_s, u"금액"_s, u"메모"_s}));
        for (qsizetype i = 0; i < memos.size(); ++i)
            QCOMPARE(rows[i + 1],
                     (QStringList{QString::number(i + 1), u"가람동"_s, u"-1,500"_s, memos[i].second}));
        QVERIFY(m_messages->messages().isEmpty());
    }

    // Hidden columns stay out, the current sort orders the rows and the row numbers are the drawn ones.
    void writesWhatTheListShows()
    {
        m_report->AddRecord(new Row(u"하늘동"_s, 30, u"c"_s));
        m_report->AddRecord(new Row(u"가람동"_s, 1000, u"a"_s));
        m_report->AddRecord(new Row(u"나래동"_s, 200, u"b"_s));
        m_report->Populate();
        m_report->SetSortColumn(2, false);
        m_report->Populate();
        m_report->SetColumnVisible(3, false);

        QCOMPARE(ShownCaptions(*m_report), (QStringList{u"순번"_s, u"출발지"_s, u"금액"_s}));
        const std::vector<QStringList> expected{{u"1"_s, u"가람동"_s, u"1,000"_s},
                                                {u"2"_s, u"나래동"_s, u"200"_s},
                                                {u"3"_s, u"하늘동"_s, u"30"_s}};
        QCOMPARE(ShownRows(*m_report, false), expected);
    }

    // A write that fails tells why and leaves nothing under the chosen name; an existing file is
    // replaced whole by a write that works.
    void failedWriteTellsWhy()
    {
        m_report->AddRecord(new Row(u"가람동"_s, 1, u"a"_s));
        m_report->Populate();
        QTemporaryDir dir(u"/tmp/export-XXXXXX"_s);

        const QString missing = dir.filePath(u"없는폴더/목록.csv"_s);
        QVERIFY(!SaveReportCsv(*m_report, missing));
        QVERIFY(!QFile::exists(missing));
        QCOMPARE(m_messages->messages().size(), 1);
        QVERIFY(m_messages->texts().first().startsWith(u"파일을 저장하지 못했습니다."_s));
        QVERIFY(m_messages->texts().first().contains(QDir::toNativeSeparators(missing)));

        m_messages->clear();
        QVERIFY(!SaveReportCsv(*m_report, dir.path())); // a folder
        QCOMPARE(m_messages->messages().size(), 1);

        const QString existing = dir.filePath(u"old.csv"_s);
        QFile old(existing);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
        old.close();
        QVERIFY(SaveReportCsv(*m_report, existing));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), CsvDocument(ShownCaptions(*m_report), ShownRows(*m_report, false)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"old.csv"_s});
    }

    // Ctrl+S from anywhere in the pane asks for the path and saves; a cancelled dialog writes
    // nothing. Ctrl+C in the list copies the selected row.
    void keys()
    {
        m_report->AddRecord(new Row(u"가람동"_s, 1000, u"=HYPERLINK(\"http://x\")"_s));
        m_report->AddRecord(new Row(u"하늘동"_s, 5, u"탭\t메모"_s));
        m_report->Populate();
        m_pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
        QTemporaryDir dir(u"/tmp/export-XXXXXX"_s);

        m_edit->setFocus();
        QTest::keyClick(m_edit, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_asked, 1); // cancelled: empty path
        QVERIFY(QDir(dir.path()).isEmpty());

        m_chosen = dir.filePath(u"a.csv"_s);
        m_report->setFocus();
        QTest::keyClick(m_report, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_asked, 2);
#ifdef Q_OS_WIN
        QVERIFY(QFileInfo(m_chosen).size() > 0);
#else
        QCOMPARE(readWithPython(m_chosen).size(), 3);
#endif

        QGuiApplication::clipboard()->setText(u"before"_s);
        m_report->ClearSelectedRows();
        QTest::keyClick(m_report, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
        m_report->SelectRow(1);
        QTest::keyClick(m_report, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"2\t하늘동\t5\t\"탭\t메모\"\n"_s);
        m_report->SelectRow(0); // a formula is pasted as text
        QTest::keyClick(m_report, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 u"1\t가람동\t1,000\t\"'=HYPERLINK(\"\"http://x\"\")\"\n"_s);
        QVERIFY(m_messages->messages().isEmpty());
    }

    // The dialog is offered the list's name and today's date in the user's documents folder, or
    // in the home folder when there is none (the dialog would otherwise open in the working folder).
    void offeredNameAndFolder()
    {
#ifdef Q_OS_WIN
        // Windows names the documents folder itself; HOME has no say.
        const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        const QString day = QDate::currentDate().toString(u"yyyyMMdd"_s);
        SaveReportAs(m_report);
        QCOMPARE(m_suggested, documents.filePath(u"목록_%1.csv"_s.arg(day)));
        m_pane->setWindowTitle(u"마일리지"_s);
        SaveReportAs(m_report);
        QCOMPARE(m_suggested, documents.filePath(u"마일리지_%1.csv"_s.arg(day)));
        return;
#endif
        QTemporaryDir home(u"/tmp/export-home-XXXXXX"_s);
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s))); // no user-dirs.dirs
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s);

        SaveReportAs(m_report);
        QCOMPARE(m_suggested, home.filePath(u"목록_%1.csv"_s.arg(today)));
        m_pane->setWindowTitle(u"마일리지"_s);
        SaveReportAs(m_report);
        QCOMPARE(m_suggested, home.filePath(u"마일리지_%1.csv"_s.arg(today)));
        QVERIFY(QDir(home.path()).mkdir(u"Documents"_s));
        SaveReportAs(m_report);
        QCOMPARE(m_suggested, home.filePath(u"Documents/마일리지_%1.csv"_s.arg(today)));
        m_report->setWindowTitle(u"접수내역 조회"_s);
        SaveReportAs(m_report);
        QCOMPARE(m_suggested, home.filePath(u"Documents/접수내역 조회_%1.csv"_s.arg(today)));
    }

    void contextMenuAndSetting()
    {
        QStringList texts;
        for (const QAction* action : m_report->actions())
            texts << action->text() + u' ' + action->shortcut().toString(QKeySequence::PortableText);
        QCOMPARE(texts, (QStringList{u"CSV로 저장 Ctrl+S"_s, u"복사 Ctrl+C"_s}));
        QCOMPARE(m_report->contextMenuPolicy(), Qt::ActionsContextMenu);

        SetSettingValue(QString::fromLatin1(kListExportKey), false);
        CReportControl plain(m_pane.get());
        SetupReport(&plain);
        QVERIFY(plain.actions().isEmpty());
        QCOMPARE(plain.contextMenuPolicy(), Qt::DefaultContextMenu);
    }

private:
    std::unique_ptr<test::FreshSettings> m_settings;
    std::unique_ptr<test::MessageRecorder> m_messages;
    std::unique_ptr<QWidget> m_pane;
    CReportControl* m_report = nullptr;
    QWidget* m_edit = nullptr;
    QString m_suggested;
    QString m_chosen;
    int m_asked = 0;
};

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
