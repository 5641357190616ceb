// The list-pane kit with a small pane of its own built on it: a date range, a search button and a
// list of two columns from a test procedure, hosted with the demo shop signed in.
#include "db/ColumnBinder.h"
#include "db/FetchedText.h"
#include "grid/ReportCells.h"
#include "grid/ReportControl.h"
#include "grid/RowShading.h"
#include "support/PaneFixture.h"
#include "ui/DialogTemplate.h"
#include "ui/KitButton.h"
#include "ui/ListPane.h"
#include "ui/Theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateEdit>
#include <QScopeGuard>
#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

// The fetch row and the record of the test pane's list.
struct TestRow
{
    SQLINTEGER nNo;
    // Length or null indicator of the number, kept apart from the value because 0 is a valid
    // number.
    SQLLEN nNoInd;
    SQLWCHAR szLabel[16];
    SQLLEN nLabelLen;
};

// Zeroes the numbers, the indicators and the whole label buffer, so nothing of an earlier row is
// left in them.
void ClearRow(TestRow& row)
{
    row = {};
}

// The calls must follow the column order of xf_test_list: first the integer no, then the text
// label. A column added there needs its field in TestRow and its call at the same place here.
int BindRow(TestRow& row, CDbQuery& query)
{
    ColumnBinder bind(query);
    bind.Int(row.nNo, row.nNoInd);
    bind.Text(row.szLabel, row.nLabelLen);
    return bind.Count();
}

// Only the label needs work after a fetch: its end is set from the fetched length. The number is
// usable as it came.
void FixRow(TestRow& row)
{
    TerminateFetchedText(row.szLabel, row.nLabelLen);
}

// One line of the list. The items are added in the order of the columns in SetUpList, so item 1
// lands under the number's caption and item 2 under the name's. The procedure's second row (8,
// NULL) shows as "2", "8" and an empty cell.
class CRecordTest : public CReportRecord
{
public:
    explicit CRecordTest(const TestRow& row)
    {
        AddItem(new CItemIndex);
        AddItem(new CItemNumber(row.nNo));
        AddItem(new CItemText(FetchedText(row.szLabel, row.nLabelLen)));
    }
    void GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics) override
    {
        ShadeAlternateRow(args, metrics);
    }
};

namespace {

// Built on the first call and shared by every pane after it, so the returned reference stays
// valid. Sizes are in template units, not pixels: the list's top at 49 is the 80 pixels that the
// geometry checks below expect.
const DialogTemplate& testTemplate()
{
    using enum ControlKind;
    static const DialogTemplate t{900,
                                  u"굴림체"_s,
                                  12,
                                  {418, 226},
                                  {},
                                  {{ListPane::kFromDateId, DatePicker, {}, {49, 11, 77, 19}, style::TabStop},
                                   {ListPane::kToDateId, DatePicker, {}, {131, 11, 77, 19}, style::TabStop},
                                   {ListPane::kSearchId, Custom, {}, {213, 6, 30, 28}, style::TabStop},
                                   {kNoId, Static, u"검색일"_s, {11, 11, 35, 19}, style::AlignCenter},
                                   {ListPane::kReportId, Custom, {}, {0, 49, 343, 177}, style::StaticEdge}}};
    return t;
}

class TestListPane : public ListPane
{
public:
    // The template comes first, because it makes the list control that SetUpList then gives its
    // columns.
    explicit TestListPane(QWidget* parent) : ListPane(parent)
    {
        BuildTemplate(testTemplate(), this, &ListPane::MakeControl);
        SetUpList(
            {{{}, 45, Qt::AlignHCenter}, {u"번호"_s, 50, Qt::AlignRight}, {u"이름"_s, 200, Qt::AlignLeft}});
    }
    // Counts the call before loading, so a search that fails is counted too. The two Add calls
    // must keep the procedure's parameter order: AddShop supplies group and shop (10 and 1001 for
    // the demo shop), AddDateRange the two day numbers.
    void OnSearch() override
    {
        ++searches;
        LoadList<TestRow, CRecordTest>(u"xf_test_list"_s, [this](CDbQuery& q) {
            AddShop(q);
            AddDateRange(q);
        });
    }
    int searches = 0;
};

// xf_test_list(group, shop, first day, day after the last): three rows, the second without a
// label; every call's arguments are kept in keld.test_list_calls.
const QString kListProcedure = uR"SQL(
CREATE TABLE keld.test_list_calls (n serial, args text);
CREATE FUNCTION public.xf_test_list(g integer, p integer, d1 integer, d2 integer)
RETURNS TABLE (no integer, label text) LANGUAGE plpgsql SECURITY DEFINER
SET search_path = keld, public, pg_temp AS $f$
BEGIN
    INSERT INTO keld.test_list_calls (args) VALUES (concat_ws(',', g, p, d1, d2));
    RETURN QUERY VALUES (7, '하나'::text), (8, NULL), (9, '셋');
END
$f$;
GRANT EXECUTE ON FUNCTION public.xf_test_list(integer, integer, integer, integer) TO "Narev";
)SQL"_s;

} // namespace

// Qt Test runs init before and cleanup after every case, and for the cases with data once per row,
// so no case sees another's pane.
class TestListPaneKit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void builtOnTheKit();
    void dateRangeSent_data();
    void dateRangeSent();
    void searchTwiceGivesTheSameRows();
    void failedCallKeepsTheListAndSaysSo_data();
    void failedCallKeepsTheListAndSaysSo();
    void enterAndEscapeKeepThePane();

private:
    // The serial column n grows with each call, so the highest n is the latest search. A search
    // for 10 May 2017 alone gives "10,1001,42863,42864".
    QString lastArguments() const
    {
        return RefDb::Psql(u"SELECT args FROM keld.test_list_calls ORDER BY n DESC LIMIT 1"_s);
    }

    std::unique_ptr<PaneFixture> m_fixture;
    // Owned by the fixture's host, its parent widget; never deleted here.
    TestListPane* m_pane = nullptr;
};

// The fixture comes first, since its host is the pane's parent. The pane gets its size of 1000 by
// 500 before the window shows, and the geometry checks count on it.
void TestListPaneKit::init()
{
    m_fixture = std::make_unique<PaneFixture>();
    // CREATE TABLE fails if the table exists, and Psql ends the whole program on an error, so each
    // case needs a database without these objects.
    RefDb::Psql(kListProcedure);
    m_pane = new TestListPane(&m_fixture->host);
    m_pane->setGeometry(2, 82, 1000, 500);
    QVERIFY(m_fixture->Show());
}

// Runs after a failed case as well. The pointer is cleared first because the pane goes with the
// fixture's host.
void TestListPaneKit::cleanup()
{
    m_pane = nullptr;
    m_fixture.reset();
}

void TestListPaneKit::builtOnTheKit()
{
    CReportControl* report = m_pane->m_wndReport;
    // Stays alive to the end of the case, so it also watches the model while the search below
    // fills it, and reports a broken model as a test failure.
    QAbstractItemModelTester tester(report->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(report->GetRowCount(), 0); // set up empty
    // The list fills the pane below the filter row: 500 - 80 leaves 420 pixels, and after the
    // resize 300 - 80 leaves 220.
    QCOMPARE(report->geometry(), QRect(0, 80, 1000, 420));
    m_pane->resize(800, 300);
    QCOMPARE(report->geometry(), QRect(0, 80, 800, 220));

    QCOMPARE(report->GetColumnCount(), 3);
    const QStringList captions{{}, u"번호"_s, u"이름"_s};
    const Qt::Alignment alignments[] = {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft};
    for (int c = 0; c < 3; ++c) {
        const CReportColumn* column = report->GetColumn(c);
        QCOMPARE(column->GetCaption(), captions[c]);
        // The mask drops any vertical alignment the column carries; only the horizontal part was
        // given to SetUpList.
        QCOMPARE(column->GetAlignment() & Qt::AlignHorizontal_Mask, alignments[c]);
        QVERIFY(column->IsSortable() && column->IsAutoSize() && column->IsVisible());
    }
    QVERIFY(report->IsAutoColumnSizing());
    QCOMPARE(report->GetMinimumRowHeight(), 24);

    QCOMPARE(m_pane->m_btnSearch->objectName(), u"1010"_s);
    QVERIFY(m_pane->m_btnSearch->FlatStyle());
    QCOMPARE(m_pane->m_btnSearch->Image().size(), QSize(48, 48));
    QCOMPARE(m_pane->m_dtFrom->date(), QDate::currentDate());
    QCOMPARE(m_pane->m_dtTo->date(), QDate::currentDate());
    QCOMPARE(m_pane->palette().color(QPalette::Window), QColor::fromRgb(theme::kPaneBack));
    QCOMPARE(m_pane->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(m_pane->autoFillBackground());

    // The search button reloads the list for the shop signed in with the host.
    QTest::mouseClick(m_pane->m_btnSearch, Qt::LeftButton);
    QCOMPARE(m_pane->searches, 1);
    QCOMPARE(report->GetRowCount(), 3);
    // Only group and shop are compared, as the day numbers change with today's date.
    QVERIFY(lastArguments().startsWith(u"10,1001,"_s));
}

// Days count from 1 January 1900 as day 0, and the second number is the day after the last. So 10
// to 12 May 2017 is 42863 and 42866, the last day 42865 plus one.
void TestListPaneKit::dateRangeSent_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("days"); // the two day numbers the procedure receives
    QTest::newRow("one day: that day and the next")
        << QDate(2017, 5, 10) << QDate(2017, 5, 10) << u"42863,42864"_s;
    QTest::newRow("three days") << QDate(2017, 5, 10) << QDate(2017, 5, 12) << u"42863,42866"_s;
    QTest::newRow("first day after the last: turned round")
        << QDate(2017, 5, 12) << QDate(2017, 5, 10) << u"42863,42866"_s;
    QTest::newRow("the first day of 1900") << QDate(1900, 1, 1) << QDate(1900, 1, 1) << u"0,1"_s;
}

// A range entered backwards must reach the procedure in order and be turned round in the pickers
// too: 12 and 10 May go in, 10 and 12 May show afterwards.
void TestListPaneKit::dateRangeSent()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, days);
    m_pane->m_dtFrom->setDate(from);
    m_pane->m_dtTo->setDate(to);
    m_pane->OnSearch();
    QCOMPARE(lastArguments(), u"10,1001,"_s + days);
    // The pickers show the range the list is of.
    QCOMPARE(m_pane->m_dtFrom->date(), std::min(from, to));
    QCOMPARE(m_pane->m_dtTo->date(), std::max(from, to));
}

// A second search has to replace the rows, not append to them: three rows stay three, and the
// index column starts again at 1.
void TestListPaneKit::searchTwiceGivesTheSameRows()
{
    m_pane->OnSearch();
    m_pane->OnSearch();
    CReportControl* report = m_pane->m_wndReport;
    QCOMPARE(ColumnTexts(report, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(ColumnTexts(report, 1), (QStringList{u"7"_s, u"8"_s, u"9"_s}));
    QCOMPARE(ColumnTexts(report, 2),
             (QStringList{u"하나"_s, QString(), u"셋"_s})); // a null label shows empty
    CReportItemMetrics second;
    // Rows count from 0, so this is the second row, the first one to get the alternate colour.
    report->GetCellMetrics(1, 1, &second);
    QCOMPARE(second.clrBackground, QColor::fromRgb(kAlternateRowColor));
    QVERIFY(m_fixture->messages.messages().isEmpty());
}

void TestListPaneKit::failedCallKeepsTheListAndSaysSo_data()
{
    QTest::addColumn<bool>("loadedBefore");
    QTest::addColumn<QString>("notice");
    QTest::newRow("rows shown before") << true << u"조회하지 못했습니다. 위 목록은 앞서 조회한 결과입니다."_s;
    QTest::newRow("nothing shown before") << false << u"조회하지 못했습니다."_s;
}

// Makes the call fail by renaming the procedure away, then names it back to see the pane recover.
// The failed search must leave the row count as it was: 3 when loaded before, otherwise 0.
void TestListPaneKit::failedCallKeepsTheListAndSaysSo()
{
    QFETCH(bool, loadedBefore);
    QFETCH(QString, notice);
    const QString procedure = u"public.xf_test_list(integer, integer, integer, integer)"_s;
    if (loadedBefore)
        m_pane->OnSearch();
    const int rows = m_pane->m_wndReport->GetRowCount();
    QCOMPARE(m_pane->ListNotice(), QString());
    // The clerk reads every box without the wait cursor over it.
    QList<bool> waitingAtBox;
    // SetMessageHandler returns the handler it replaces, so setting an empty one is how to get
    // hold of the fixture's recorder. The new handler notes the cursor and passes the box on, so
    // the fixture still records it.
    const MessageHandler recorder = SetMessageHandler({});
    SetMessageHandler([&](const Message& m) {
        waitingAtBox << (QGuiApplication::overrideCursor() != nullptr);
        return recorder(m);
    });
    // A failed check returns from the case early. Without the guard the handler would stay set
    // with references to locals that are gone.
    const auto restore = qScopeGuard([&] { SetMessageHandler(recorder); });

    RefDb::Psql(u"ALTER FUNCTION %1 RENAME TO xf_test_list_away"_s.arg(procedure));
    m_pane->OnSearch();
    const QList<Message> shown = m_fixture->messages.messages();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first().caption, u"진단 정보"_s);
    // One false is expected per box, however many the failure brings up.
    QCOMPARE(waitingAtBox, QList<bool>(shown.size(), false));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), rows);
    if (loadedBefore)
        QCOMPARE(ColumnTexts(m_pane->m_wndReport, 2), (QStringList{u"하나"_s, QString(), u"셋"_s}));
    QCOMPARE(m_pane->ListNotice(), notice);
    // The line sits above the rows, and the list gives it the room.
    const QWidget* line = m_pane->findChild<QWidget*>(u"listNotice"_s);
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->geometry().top(), 80);
    // QRect's bottom is the last row of pixels inside it, top + height - 1, hence the + 1 here and
    // 499 for a pane 500 high.
    QCOMPARE(m_pane->m_wndReport->geometry().top(), line->geometry().bottom() + 1);
    QCOMPARE(m_pane->m_wndReport->geometry().bottom(), 499);

    RefDb::Psql(u"ALTER FUNCTION public.xf_test_list_away(integer, integer, integer, integer) RENAME TO "
                "xf_test_list"_s);
    m_pane->OnSearch();
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), 3);
    QCOMPARE(m_pane->ListNotice(), QString());
    // A good search takes the notice away, and the list gets its full height back.
    QCOMPARE(m_pane->m_wndReport->geometry(), QRect(0, 80, 1000, 420));
}

// The keys go to the pane itself while a date picker has the focus. They must not hide it, start a
// search or make it ask the host for another section.
void TestListPaneKit::enterAndEscapeKeepThePane()
{
    m_pane->m_dtFrom->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(m_pane, key);
    QVERIFY(m_pane->isVisible());
    QCOMPARE(m_pane->searches, 0);
    QVERIFY(m_fixture->host.shown.isEmpty());
}

// The application object must exist before any widget is made. The exit code is the number of
// failed tests, so 0 means success.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestListPaneKit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listpane.moc"
