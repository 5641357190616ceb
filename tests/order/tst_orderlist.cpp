// The loading loop with order rows and records against the reference database: what each column shows,
// reloads, empty and failing calls. The rows come from small procedures of the same result shape that each
// test makes for itself.
#include "db/CDbQuery.h"
#include "grid/ReportControl.h"
#include "grid/ReportSetup.h"
#include "grid/RowLoad.h"
#include "order/CRecordOrder.h"
#include "order/OrderColumns.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

const QString kColumns =
    u"order_no integer, state integer, amount integer, driver_no integer, departure text, "
    "destination text, ordered_at float8, ended_at float8"_s;

// A procedure xf_test_orders(n) of the order-list shape whose rows are given by body (SQL using n).
void makeProcedure(const QString& body, const QString& language = u"sql"_s)
{
    RefDb::Psql(u"CREATE OR REPLACE FUNCTION public.xf_test_orders(n integer) RETURNS TABLE (%1) "
                "LANGUAGE %2 STABLE AS $f$ %3 $f$; "
                "GRANT EXECUTE ON FUNCTION public.xf_test_orders(integer) TO \"Narev\";"_s.arg(
                    kColumns, language, body));
}

int load(CReportControl& report, int n)
{
    return LoadRows<OrderRow, CRecordOrder>(&report, u"xf_test_orders"_s, [n](CDbQuery& q) { q.AddInt(n); });
}

QStringList rowTexts(const CReportControl& report, int row)
{
    QStringList out;
    for (int c = 0; c < report.model()->columnCount(); ++c)
        out << report.model()->index(row, c).data().toString();
    return out;
}

void addOrderColumns(CReportControl& report)
{
    AddReportColumns(&report, OrderColumns({45, 95, 70, 60, 200, 150, 70, 95, 95}));
}

} // namespace

class TestOrderList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void columns_data();
    void columns();
    void reloadShowsOnlyNewRows();
    void noRowsGivesEmptyPopulatedReport();
    void noticeBeforeTheRows();
    void executeFailureKeepsTheRowsShown();
    void fetchErrorKeepsTheRowsShownBefore();

private:
    std::unique_ptr<FreshSettings> m_settings;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<CReportControl> m_report;
};

void TestOrderList::init()
{
    m_settings = std::make_unique<FreshSettings>();
    RefDb::Reset();
    RefDb::UseInSettings();
    m_messages = std::make_unique<MessageRecorder>();
    m_report = std::make_unique<CReportControl>();
    addOrderColumns(*m_report);
}

void TestOrderList::cleanup()
{
    m_report.reset();
    m_messages.reset();
    m_settings.reset();
}

void TestOrderList::columns_data()
{
    QTest::addColumn<QString>("values"); // one row: no, state, amount, driver, departure, destination, times
    QTest::addColumn<QStringList>("shown");
    const QString d63 = QString(62, u'가') + u'끝';
    const QString d64 = QString(63, u'나') + u'끝';
    QTest::newRow("time 42863.5 and numbers")
        << u"7, 6, 15000, 7, '서면', '해운대', 42863.5, 42863.75"_s
        << QStringList{u"1"_s,      u"2017-05-10"_s, u"종료"_s,        u"15,000"_s,     u"서면"_s,
                       u"해운대"_s, u"7"_s,          u"05-10 12:00"_s, u"05-10 18:00"_s};
    QTest::newRow("driver number with separators")
        << u"8, 3, 0, 1234, 'a', 'b', 42863, 0"_s
        << QStringList{u"1"_s, u"2017-05-10"_s, u"배차"_s,        u"0"_s,          u"a"_s,
                       u"b"_s, u"1,234"_s,      u"05-10 00:00"_s, u"01-01 00:00"_s};
    QTest::newRow("63-character departure shown whole")
        << u"1, 0, 0, 0, '%1', '', 42863.5, 42863.5"_s.arg(d63)
        << QStringList{u"1"_s, u"2017-05-10"_s, u"접수"_s,        u"0"_s,          d63,
                       {},     u"0"_s,          u"05-10 12:00"_s, u"05-10 12:00"_s};
    QTest::newRow("64-character departure cut to 63")
        << u"1, 0, 0, 0, '%1', '', 42863.5, 42863.5"_s.arg(d64)
        << QStringList{u"1"_s, u"2017-05-10"_s, u"접수"_s,        u"0"_s,          d64.left(63),
                       {},     u"0"_s,          u"05-10 12:00"_s, u"05-10 12:00"_s};
    QTest::newRow("300-character destination cut to 255")
        << u"1, 0, 0, 0, 'a', repeat('다', 300), 42863.5, 42863.5"_s
        << QStringList{u"1"_s, u"2017-05-10"_s,  u"접수"_s,       u"0"_s, u"a"_s, QString(255, u'다'),
                       u"0"_s, u"05-10 12:00"_s, u"05-10 12:00"_s};
    QTest::newRow("null texts empty")
        << u"1, 7, 0, 0, NULL, NULL, 42863.5, 42863.5"_s
        << QStringList{u"1"_s, u"2017-05-10"_s, u"취소"_s,        u"0"_s,          {},
                       {},     u"0"_s,          u"05-10 12:00"_s, u"05-10 12:00"_s};
    QTest::newRow("null numbers 0, null dates empty")
        << u"NULL, NULL, NULL, NULL, 'a', 'b', NULL, NULL"_s
        << QStringList{u"1"_s, {}, u"접수"_s, u"0"_s, u"a"_s, u"b"_s, u"0"_s, {}, {}};
    QTest::newRow("apostrophe and symbols arrive as stored")
        << u"1, 5, -4500, 0, 'O''Neil (1층)', '부산, 50%', 42863.5, 42863.5"_s
        << QStringList{u"1"_s,         u"2017-05-10"_s, u"운행"_s,        u"-4,500"_s,     u"O'Neil (1층)"_s,
                       u"부산, 50%"_s, u"0"_s,          u"05-10 12:00"_s, u"05-10 12:00"_s};
}

void TestOrderList::columns()
{
    QFETCH(QString, values);
    QFETCH(QStringList, shown);
    // A second row first: a null in the row after it must not show that row's values.
    makeProcedure(
        u"VALUES (99, 6, 5000, 3, 'x', 'y', 42000.25::float8, 42000.5::float8), (%1)"_s.arg(values));
    QCOMPARE(load(*m_report, 0), 2);
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
    shown[0] = u"2"_s;
    QCOMPARE(rowTexts(*m_report, 1), shown);
    auto* first = static_cast<CRecordOrder*>(m_report->GetRecordAt(0));
    QCOMPARE(first->m_nOrderNo, 99);
    QCOMPARE(first->m_nState, 6);
}

void TestOrderList::reloadShowsOnlyNewRows()
{
    makeProcedure(u"SELECT i * 100 + n, 0, i, 0, 'load ' || n, '', 42863.5::float8, 42863.5::float8 "
                  "FROM generate_series(1, n) AS i"_s);
    QAbstractItemModelTester tester(m_report->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(load(*m_report, 20), 20);
    QCOMPARE(m_report->GetRowCount(), 20);
    m_report->SelectRow(5);
    QCOMPARE(load(*m_report, 3), 3);
    QCOMPARE(m_report->GetRecordCount(), 3);
    QCOMPARE(m_report->GetRowCount(), 3);
    QCOMPARE(m_report->GetSelectedCount(), 0);
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(static_cast<CRecordOrder*>(m_report->GetRecordAt(r))->m_nOrderNo, (r + 1) * 100 + 3);
        QCOMPARE(rowTexts(*m_report, r).at(4), u"load 3"_s);
        QCOMPARE(rowTexts(*m_report, r).at(0), QString::number(r + 1));
    }
}

void TestOrderList::noRowsGivesEmptyPopulatedReport()
{
    makeProcedure(u"SELECT 1, 0, 0, 0, '', '', 0::float8, 0::float8 FROM generate_series(1, n)"_s);
    QCOMPARE(load(*m_report, 5), 5);
    QCOMPARE(load(*m_report, 0), 0);
    QCOMPARE(m_report->GetRowCount(), 0);
    QCOMPARE(m_report->model()->rowCount(), 0);
    QVERIFY(m_messages->messages().isEmpty());
}

void TestOrderList::noticeBeforeTheRows()
{
    // A procedure that logs as it works raises a notice before its rows: the driver reports the
    // call as a success with information, and the rows are the list.
    makeProcedure(u"BEGIN RAISE NOTICE 'list read'; RETURN QUERY SELECT i, 0, i, 0, 'n ' || i, '', "
                  "42863.5::float8, 42863.5::float8 FROM generate_series(1, n) AS i; END"_s,
                  u"plpgsql"_s);
    {
        CDbQuery q(u"xf_test_orders"_s);
        q.AddInt(1);
        QCOMPARE(q.Execute(), SQLRETURN(SQL_SUCCESS_WITH_INFO)); // what this case is about
    }
    QCOMPARE(load(*m_report, 4), 4);
    QCOMPARE(m_report->GetRowCount(), 4);
    QCOMPARE(rowTexts(*m_report, 3).at(4), u"n 4"_s);
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
}

void TestOrderList::executeFailureKeepsTheRowsShown()
{
    makeProcedure(u"SELECT 1, 0, 0, 0, '', '', 0::float8, 0::float8 FROM generate_series(1, n)"_s);
    QCOMPARE(load(*m_report, 5), 5);
    bool complete = true;
    const int loaded = LoadRows<OrderRow, CRecordOrder>(
        m_report.get(), u"xf_no_such_procedure"_s, [](CDbQuery& q) { q.AddInt(1); }, &complete);
    QCOMPARE(loaded, 0);
    QVERIFY(!complete);
    QCOMPARE(m_report->GetRowCount(), 5);
    QVERIFY(!m_messages->messages().isEmpty());
    QCOMPARE(m_messages->messages().first().caption, u"진단 정보"_s);
}

void TestOrderList::fetchErrorKeepsTheRowsShownBefore()
{
    // The driver reads every row of a "{ call ...}" during the execute (it uses no cursor for it,
    // whatever the connection options say), so the failure has to come from the fetch itself: the
    // driver takes a column of a type named "lo" for a large object and cannot turn one into text
    // (a type it looks for when it connects, so it is made first). The departures are null until
    // row n, whose departure is such a value.
    RefDb::Psql(u"CREATE TYPE public.lo AS ENUM ('12345')"_s);
    // A list cut short by a failed fetch would pass for the whole answer: the rows of the last
    // whole load stay instead.
    makeProcedure(
        u"SELECT i, 0, i, 0, 'before ' || i, '', 0::float8, 0::float8 FROM generate_series(1, n) i"_s);
    QCOMPARE(load(*m_report, 2), 2);
    RefDb::Psql(
        u"DROP FUNCTION public.xf_test_orders(integer); "
        "CREATE FUNCTION public.xf_test_orders(n integer) RETURNS TABLE (order_no integer, state integer, "
        "amount integer, driver_no integer, departure public.lo, destination text, ordered_at float8, "
        "ended_at float8) LANGUAGE sql STABLE AS $f$ SELECT i, 0, i, 0, "
        "CASE WHEN i < n THEN NULL ELSE '12345' END::public.lo, 'row ' || i, 42863.5::float8, "
        "42863.5::float8 FROM generate_series(1, n) AS i $f$; "
        "GRANT EXECUTE ON FUNCTION public.xf_test_orders(integer) TO \"Narev\";"_s);
    bool complete = true;
    const int loaded = LoadRows<OrderRow, CRecordOrder>(
        m_report.get(), u"xf_test_orders"_s, [](CDbQuery& q) { q.AddInt(6); }, &complete);
    QCOMPARE(loaded, 0);
    QVERIFY(!complete);
    QCOMPARE(m_report->GetRowCount(), 2);
    QCOMPARE(rowTexts(*m_report, 1).at(4), u"before 2"_s);
    QVERIFY(!m_messages->messages().isEmpty());
    QVERIFY(m_messages->messages().size() <= 11);
    for (const Message& m : m_messages->messages()) {
        QCOMPARE(m.caption, u"진단 정보"_s);
        QCOMPARE(m.icon, MessageIcon::Warning);
        QVERIFY2(m.text.startsWith(u"[xf_test_orders(6)]SQLSTATE:"_s), qPrintable(m.text));
    }
}

QTEST_MAIN(TestOrderList)
#include "tst_orderlist.moc"
