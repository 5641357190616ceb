// The two mileage lists against the reference database: the shop's own entries (the mileage pane)
// and its transfers to customers (the payment pane's list). Both share one row, record and load;
// every case runs on both.
#include "grid/ReportControl.h"
#include "grid/RowShading.h"
#include "pay/CChildMileage.h"
#include "pay/CChildPay.h"
#include "support/PaneFixture.h"
#include "ui/KitButton.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateEdit>
#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// The enumerators cross the data tables as plain ints and come back through Pane(pane). Their
// values also index kProcedures, so a new or moved enumerator needs the same change there.
enum class Pane
{
    Mileage,
    Transfers
};

// Indexed by the integer value of Pane: entry 0 is the procedure of the mileage pane, entry 1 that
// of the transfers.
const char* kProcedures[] = {"xf_Partner_Mileage_List_PartnerWeb",
                             "xf_Partner_MileageToCustomer_List_PartnerWeb"};

// Every call of the pane's procedure goes through a recorder that keeps its arguments.
QString spySql(const QString& procedure)
{
    return uR"SQL(
ALTER FUNCTION public.%1(integer, integer, integer, integer) RENAME TO xf_real_list;
CREATE TABLE keld.test_list_calls (n serial, args text);
CREATE FUNCTION public.%1(g integer, p integer, d1 integer, d2 integer)
RETURNS TABLE (bal_before integer, bal_after integer, info text, logged_at float8, memo text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = keld, public, pg_temp AS $f$
BEGIN
    INSERT INTO keld.test_list_calls (args) VALUES (concat_ws(',', g, p, d1, d2));
    RETURN QUERY SELECT * FROM public.xf_real_list(g, p, d1, d2);
END
$f$;
GRANT EXECUTE ON FUNCTION public.%1(integer, integer, integer, integer) TO "Narev";
)SQL"_s.arg(procedure);
}

// count entries of today for the demo shop in the ledger the pane lists, each with this memo and
// info text.
void addEntriesOfToday(Pane pane, int count, const QString& memo, const QString& info)
{
    // Each table text also opens the column list and leaves its parenthesis for the INSERT below
    // to close. The number of columns named here must match the number of values in who: one for
    // the shop's ledger, two for the customers'.
    const QString table = pane == Pane::Mileage ? u"partner_mileage_log (partner_id"_s
                                                : u"customer_mileage_log (customer_no, partner_id"_s;
    const QString who = pane == Pane::Mileage ? u"1001"_s : u"101, 1001"_s;
    // Row i stands i seconds after midnight, with 1000 * i before and 1000 * i + 500 after: 1,000
    // to 1,500 for the first, 6,000 to 6,500 for the sixth. The change is therefore 500 in each
    // row. The count goes in by a second arg(), which fills the one marker left, %5.
    RefDb::Psql(uR"SQL(
INSERT INTO keld.%1, logged_at, bal_before, bal_after, info, memo, transfer_no)
SELECT %2, date_trunc('day', now()) + make_interval(secs => i), 1000 * i, 1000 * i + 500, '%3', '%4',
       (SELECT min(transfer_no) FROM keld.mileage_transfers)
  FROM generate_series(1, %5) AS i;
)SQL"_s.arg(table, who, info, memo)
                    .arg(count));
}

} // namespace

class TestMileageList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void builtAsItsSection_data();
    void builtAsItsSection();
    void dateRangeSent_data();
    void dateRangeSent();
    void daysOfTheRangeOnly_data();
    void daysOfTheRangeOnly();
    void textsCutAndRowsShaded_data();
    void textsCutAndRowsShaded();
    void stoppedDatabaseKeepsTheList_data();
    void stoppedDatabaseKeepsTheList();

private:
    void makePane();
    // The serial n gives the order of the calls, so the highest is the latest search. The
    // arguments come back joined by commas, as in 10,1001,42863,42864.
    QString lastArguments() const
    {
        return RefDb::Psql(u"SELECT args FROM keld.test_list_calls ORDER BY n DESC LIMIT 1"_s);
    }

    std::unique_ptr<PaneFixture> m_fixture;
    // Not owned through this pointer. The pane is built on the fixture's host, so the pointer is
    // good only while m_fixture lives.
    ListPane* m_pane = nullptr;
};

void TestMileageList::init()
{
    m_fixture = std::make_unique<PaneFixture>();
}

// The bare pointer is cleared before the fixture goes, so it never points at a pane whose host is
// gone.
void TestMileageList::cleanup()
{
    m_pane = nullptr;
    m_fixture.reset();
}

// QFETCH reads the data row of the running test, even from a helper, so a test that calls this
// needs an int column named "pane". The size set here is the one the expected rectangles are
// worked out for: 80 + 390 = 470 high and, for the transfers, 320 + 680 = 1000 wide.
void TestMileageList::makePane()
{
    QFETCH(int, pane);
    if (Pane(pane) == Pane::Mileage)
        m_pane = new CChildMileage(&m_fixture->host);
    else
        m_pane = new CChildPay(&m_fixture->host);
    m_pane->setGeometry(2, 82, 1000, 470);
    QVERIFY(m_fixture->Show());
}

void TestMileageList::builtAsItsSection_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QRect>("list");            // at the pane's size of 1000 x 470
    QTest::addColumn<QStringList>("infoToday"); // the demo's entry of today: a transfer of 1,000 points
    QTest::addColumn<QStringList>("changeToday");
    QTest::newRow("mileage") << int(Pane::Mileage) << QList<int>{45, 100, 50, 50, 50, 50, 300}
                             << QRect(0, 80, 1000, 390) << QStringList{u"고객적립"_s}
                             << QStringList{u"-2,000"_s};
    QTest::newRow("transfers") << int(Pane::Transfers) << QList<int>{45, 110, 55, 70, 70, 60, 200}
                               << QRect(320, 80, 680, 390) << QStringList{u"jung_sw"_s}
                               << QStringList{u"1,000"_s};
}

void TestMileageList::builtAsItsSection()
{
    QFETCH(QList<int>, widths);
    QFETCH(QRect, list);
    QFETCH(QStringList, infoToday);
    QFETCH(QStringList, changeToday);
    makePane();
    CReportControl* report = m_pane->m_wndReport;
    // Attached before the first search, so the model's signals during the load are checked as well
    // as its empty state.
    QAbstractItemModelTester tester(report->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList captions{{}, u"일시"_s, u"변동"_s, u"이전"_s, u"이후"_s, u"정보"_s, u"메모"_s};
    const Qt::Alignment alignments[] = {Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight,
                                        Qt::AlignRight,   Qt::AlignHCenter, Qt::AlignLeft};
    QCOMPARE(report->GetColumnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(report->GetColumn(c)->GetCaption(), captions[c]);
        QCOMPARE(report->GetColumn(c)->GetWidth(), widths[c]);
        // The mask drops the vertical flags, which the expected values do not name.
        QCOMPARE(report->GetColumn(c)->GetAlignment() & Qt::AlignHorizontal_Mask, alignments[c]);
    }
    QCOMPARE(report->geometry(), list);
    m_pane->resize(900, 400);
    // The top left corner stays and the right and bottom edges follow the pane: 100 narrower and
    // 70 lower. The transfers list goes from 680 x 390 to 580 x 320, still at 320, 80.
    QCOMPARE(report->geometry(), list.adjusted(0, 0, -100, -70));

    // Both pickers start at today: the first load lists today's entries.
    QCOMPARE(m_pane->m_dtFrom->date(), QDate::currentDate());
    QCOMPARE(m_pane->m_dtTo->date(), QDate::currentDate());
    QTest::mouseClick(m_pane->m_btnSearch, Qt::LeftButton);
    QCOMPARE(ColumnTexts(report, 5), infoToday);
    QCOMPARE(ColumnTexts(report, 2), changeToday); // the shop pays 2,000, the customer gets 1,000
    QVERIFY(m_fixture->messages.messages().isEmpty());
}

void TestMileageList::dateRangeSent_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("args");
    for (Pane pane : {Pane::Mileage, Pane::Transfers}) {
        const char* name = pane == Pane::Mileage ? "mileage" : "transfers";
        QTest::addRow("%s: one day sends that day and the next", name)
            << int(pane) << QDate(2017, 5, 10) << QDate(2017, 5, 10) << u"10,1001,42863,42864"_s;
        QTest::addRow("%s: first day after the last is turned round", name)
            << int(pane) << QDate(2017, 5, 12) << QDate(2017, 5, 10) << u"10,1001,42863,42866"_s;
    }
}

void TestMileageList::dateRangeSent()
{
    QFETCH(int, pane);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, args);
    // The recorder has to be in place before OnSearch(), or the call leaves no row for
    // lastArguments() to read.
    RefDb::Psql(spySql(QString::fromLatin1(kProcedures[pane])));
    makePane();
    m_pane->m_dtFrom->setDate(from);
    m_pane->m_dtTo->setDate(to);
    m_pane->OnSearch();
    QCOMPARE(lastArguments(), args);
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), 0); // nothing on those days; no message either
    QVERIFY(m_fixture->messages.messages().isEmpty());
}

void TestMileageList::daysOfTheRangeOnly_data()
{
    QTest::addColumn<int>("pane");
    QTest::newRow("mileage") << int(Pane::Mileage);
    QTest::newRow("transfers") << int(Pane::Transfers);
}

void TestMileageList::daysOfTheRangeOnly()
{
    // One day asked: its first and its last moment are listed, the moments either side are not
    // (the day after is sent as the end, and its midnight belongs to it).
    QFETCH(int, pane);
    const QString table = Pane(pane) == Pane::Mileage ? u"partner_mileage_log (partner_id"_s
                                                      : u"customer_mileage_log (customer_no, partner_id"_s;
    const QString who = Pane(pane) == Pane::Mileage ? u"1001"_s : u"101, 1001"_s;
    RefDb::Psql(uR"SQL(
INSERT INTO keld.%1, logged_at, bal_before, bal_after, info, memo, transfer_no)
SELECT %2, t, 0, 10, 'edge', to_char(t, 'MM-DD HH24:MI:SS'), (SELECT min(transfer_no) FROM keld.mileage_transfers)
  FROM unnest(ARRAY['2017-05-09 23:59:59', '2017-05-10 00:00', '2017-05-10 23:59:59',
                    '2017-05-11 00:00']::timestamp[]) AS t;
)SQL"_s.arg(table, who));
    makePane();
    m_pane->m_dtFrom->setDate(QDate(2017, 5, 10));
    m_pane->m_dtTo->setDate(QDate(2017, 5, 10));
    m_pane->OnSearch();
    QStringList memos = ColumnTexts(m_pane->m_wndReport, 6);
    memos.sort();
    QCOMPARE(memos, (QStringList{u"05-10 00:00:00"_s, u"05-10 23:59:59"_s}));
    QVERIFY(m_fixture->messages.messages().isEmpty());
}

void TestMileageList::textsCutAndRowsShaded_data()
{
    QTest::addColumn<int>("pane");
    QTest::newRow("mileage") << int(Pane::Mileage);
    QTest::newRow("transfers") << int(Pane::Transfers);
}

void TestMileageList::textsCutAndRowsShaded()
{
    QFETCH(int, pane);
    addEntriesOfToday(Pane(pane), 6, QString(300, u'메'), QString(70, u'i'));
    makePane();
    CReportControl* report = m_pane->m_wndReport;
    m_pane->OnSearch();
    m_pane->OnSearch();                 // a second search replaces the rows
    QCOMPARE(report->GetRowCount(), 7); // the six and the demo's entry of today

    // The server sends 300 and 70 characters; the row keeps 255 and 63.
    QCOMPARE(ColumnTexts(report, 6).count(QString(255, u'메')), 6);
    QCOMPARE(ColumnTexts(report, 5).count(QString(63, u'i')), 6);
    QCOMPARE(ColumnTexts(report, 2).count(u"500"_s), 6); // after - before
    QCOMPARE(ColumnTexts(report, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
    // Shading goes by the row's place in the list, counted from zero: rows 1, 3 and 5 have the
    // alternate colour, rows 0, 2 and 4 do not.
    for (int row = 0; row < 6; ++row) {
        CReportItemMetrics metrics;
        report->GetCellMetrics(row, 6, &metrics);
        const bool shaded = metrics.clrBackground == QColor::fromRgb(kAlternateRowColor);
        QCOMPARE(shaded, row % 2 == 1);
    }
    QVERIFY(m_fixture->messages.messages().isEmpty());
}

void TestMileageList::stoppedDatabaseKeepsTheList_data()
{
    textsCutAndRowsShaded_data();
}

void TestMileageList::stoppedDatabaseKeepsTheList()
{
    makePane();
    m_pane->OnSearch();
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), 1);
    const RefDb::ServerGuard serverBack;
    RefDb::Stop();
    m_pane->OnSearch();
    RefDb::Start();
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), 1);
    QCOMPARE(m_pane->ListNotice(), u"조회하지 못했습니다. 위 목록은 앞서 조회한 결과입니다."_s);
    const QList<Message> shown = m_fixture->messages.messages();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first().caption, u"진단 정보"_s);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMileageList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mileagelist.moc"
