// The coupon pane against the reference database: the demo shop's coupons, the cells of rows the
// server sends (a stand-in procedure answers from a table the cases fill), reloads and failures.
#include "coupon/CChildCupon.h"
#include "coupon/CRecordCupon.h"
#include "grid/ReportControl.h"
#include "support/PaneFixture.h"
#include "ui/KitButton.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// The coupon procedure answering from keld.test_coupons, in its order.
const QString kCouponStandIn = uR"SQL(
CREATE TABLE keld.test_coupons (n serial, coupon_no integer, shop_id integer, starts_at float8,
    ends_at float8, code text, content text, name text, terms text, note text, issuer text, state text);
CREATE OR REPLACE FUNCTION public.xf_Partner_Coupon_List_Get_PartnerWeb(p_group integer, p_shop integer)
RETURNS TABLE (coupon_no integer, shop_id integer, starts_at float8, ends_at float8,
               code text, content text, name text, terms text, note text, issuer text, state text)
LANGUAGE sql SECURITY DEFINER SET search_path = keld, public, pg_temp AS $f$
    SELECT coupon_no, shop_id, starts_at, ends_at, code, content, name, terms, note, issuer, state
      FROM keld.test_coupons ORDER BY n
$f$;
)SQL"_s;

// Turns a text into an SQL literal: a null string becomes NULL, an empty one '', and quotes are
// doubled, so it's becomes 'it''s'. The inner copy is needed because replace() changes the string
// it is called on.
QString sqlText(const QString& text)
{
    return text.isNull() ? u"NULL"_s : u"'"_s + QString(text).replace(u"'"_s, u"''"_s) + u"'"_s;
}

// Indexed by column, so its size is also the column count that row() reads. The first caption is
// empty; that column shows the row's position counted from 1, not the coupon number.
const QStringList kCaptions{{},          u"상태"_s, u"가맹점ID"_s, u"시작 일시"_s, u"종료 일시"_s,
                            u"쿠폰명"_s, u"내용"_s};

} // namespace

class TestChildCupon : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void listsTheDemoShopsCoupons();
    void cellsOfARow_data();
    void cellsOfARow();
    void searchingTwiceGivesTheSameRows();
    void failedCallShowsDiagnosticsAndKeepsTheList_data();
    void failedCallShowsDiagnosticsAndKeepsTheList();

private:
    // Reads the cells through the model, as the view would, so the comparisons cover the
    // formatting and not just the fetched values. A cell without text equals an expected {}, since
    // null and empty strings compare equal.
    QStringList row(int r) const
    {
        QStringList out;
        for (int c = 0; c < kCaptions.size(); ++c)
            out << m_pane->m_wndReport->model()->index(r, c).data().toString();
        return out;
    }
    // Copies the texts out, so a list taken before a reload can still be compared after the
    // records are replaced.
    QList<QStringList> rows() const
    {
        QList<QStringList> out;
        for (int r = 0; r < m_pane->m_wndReport->GetRowCount(); ++r)
            out << row(r);
        return out;
    }

    std::unique_ptr<PaneFixture> m_fixture;
    // Never deleted here: the pane is built on the fixture's host, and cleanup() drops this
    // pointer before it resets the fixture.
    CChildCupon* m_pane = nullptr;
    // Set once a test has stopped the database. A failed check returns from the test at once, so
    // the restart is left to cleanup(), which runs either way.
    bool m_bStopped = false;
};

// Runs before each test and each data row, so every case starts with a new fixture and an unloaded
// pane.
void TestChildCupon::init()
{
    m_fixture = std::make_unique<PaneFixture>();
    m_pane = new CChildCupon(&m_fixture->host);
    // The height matters to the layout check: 476 less the 80 above the report leaves the 396
    // expected there.
    m_pane->setGeometry(2, 82, 1096, 476);
    QVERIFY(m_fixture->Show());
}

void TestChildCupon::cleanup()
{
    if (m_bStopped)
        RefDb::Start();
    m_bStopped = false;
    m_pane = nullptr;
    m_fixture.reset();
}

void TestChildCupon::listsTheDemoShopsCoupons()
{
    CReportControl* report = m_pane->m_wndReport;
    // Attached before the first load, so it watches the model's signals while the rows come in and
    // reports an inconsistency as a test failure.
    QAbstractItemModelTester tester(report->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(report->GetRowCount(), 0); // set up empty; the main window loads it
    QCOMPARE(report->GetColumnCount(), int(kCaptions.size()));
    for (int c = 0; c < kCaptions.size(); ++c)
        QCOMPARE(report->GetColumn(c)->GetCaption(), kCaptions[c]);
    // An alignment can carry vertical flags too; the mask leaves the horizontal part to compare.
    QCOMPARE(report->GetColumn(5)->GetAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(report->GetColumn(2)->GetAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(m_pane->m_btnSearch->text(), u"검색"_s);
    QCOMPARE(m_pane->m_btnSearch->Image().size(), QSize(24, 24));
    QVERIFY(m_pane->m_btnSearch->FlatStyle());
    QCOMPARE(report->geometry(), QRect(0, 80, 1096, 396));

    QTest::mouseClick(m_pane->m_btnSearch, Qt::LeftButton);
    QVERIFY(m_fixture->messages.messages().isEmpty());
    // Asks the same procedure for the expected list instead of fixing it here. The joined text
    // also pins the order: the rows must appear as the server returns them.
    const QString expected = RefDb::Psql(u"SELECT string_agg(concat_ws('|', coupon_no, state, name), ',') "
                                         "FROM xf_partner_coupon_list_get_partnerweb(10, 1001)"_s);
    QStringList shown;
    for (int r = 0; r < report->GetRowCount(); ++r) {
        // No column shows the coupon number, so it is taken from the record behind the row.
        const auto* record = static_cast<const CRecordCupon*>(report->GetRecordAt(r));
        shown << u"%1|%2|%3"_s.arg(record->m_nCouponNo).arg(row(r)[1], row(r)[5]);
        QCOMPARE(row(r)[2], u"1,001"_s);
    }
    QCOMPARE(shown.join(u','), expected);
    // Without a minimum, an empty answer would match an empty list and the test would prove
    // nothing.
    QVERIFY(report->GetRowCount() >= 5);
}

void TestChildCupon::cellsOfARow_data()
{
    // Times are day counts whose fraction is the time of day: 42863.5 is 2017-05-10 12:00, and
    // 42893.75 is 30 days and 6 hours later, 2017-06-09 18:00.
    QTest::addColumn<QString>("values"); // shop_id, starts_at, ends_at, content, name, state as SQL
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("earlier"); // a row fetched before it into the same buffer, if any
    // Both texts exceed what a row keeps, 63 characters of the name and 255 of the content. The
    // cases below try the cut and then the exact limit, where nothing may be lost.
    const QString longName = QString(70, u'쿠');
    const QString longContent = QString(300, u'내');
    QTest::newRow("a shop of four digits")
        << u"1234, 42863.5, 42893.75, '대리 요금 할인', '환영 쿠폰', '사용가능'"_s
        << QStringList{u"1"_s,
                       u"사용가능"_s,
                       u"1,234"_s,
                       u"2017-05-10 12:00"_s,
                       u"2017-06-09 18:00"_s,
                       u"환영 쿠폰"_s,
                       u"대리 요금 할인"_s}
        << QString();
    QTest::newRow("a shop of seven digits")
        << u"1234567, 42863, 42863, '', 'x', '기간만료'"_s << QStringList{u"1"_s,
                                                                          u"기간만료"_s,
                                                                          u"1,234,567"_s,
                                                                          u"2017-05-10 00:00"_s,
                                                                          u"2017-05-10 00:00"_s,
                                                                          u"x"_s,
                                                                          {}}
        << QString();
    QTest::newRow("a name of 70 and a content of 300 characters")
        << u"7, 42863, 42864, %1, %2, '사용전'"_s.arg(sqlText(longContent), sqlText(longName))
        << QStringList{u"1"_s,
                       u"사용전"_s,
                       u"7"_s,
                       u"2017-05-10 00:00"_s,
                       u"2017-05-11 00:00"_s,
                       longName.left(63),
                       longContent.left(255)}
        << QString();
    QTest::newRow("a name of 63 and a content of 255 characters, whole")
        << u"7, 42863, 42864, %1, %2, '사용전'"_s.arg(sqlText(longContent.left(255)),
                                                      sqlText(longName.left(63)))
        << QStringList{u"1"_s,
                       u"사용전"_s,
                       u"7"_s,
                       u"2017-05-10 00:00"_s,
                       u"2017-05-11 00:00"_s,
                       longName.left(63),
                       longContent.left(255)}
        << QString();
    // The casts give the VALUES columns their types; a bare NULL there would count as text and be
    // refused by the integer column.
    QTest::newRow("null texts and shop")
        << u"NULL::integer, 42863, 42864, NULL::text, NULL::text, NULL::text"_s
        << QStringList{u"1"_s, {}, u"0"_s, u"2017-05-10 00:00"_s, u"2017-05-11 00:00"_s, {}, {}} << QString();
    // The driver leaves a bound number alone for a null: without its fix-up the shop of the row
    // before would show.
    QTest::newRow("a null shop after a row with one")
        << u"NULL::integer, 42863, 42864, '', 'x', '사용전'"_s
        << QStringList{u"2"_s, u"사용전"_s, u"0"_s, u"2017-05-10 00:00"_s, u"2017-05-11 00:00"_s, u"x"_s, {}}
        << u"1234, 42863, 42864, '', 'y', '사용가능'"_s;
}

void TestChildCupon::cellsOfARow()
{
    QFETCH(QString, values);
    QFETCH(QStringList, cells);
    QFETCH(QString, earlier);
    RefDb::Psql(kCouponStandIn);
    // The values follow the order of the alias v, not that of the table. They are filled in after
    // the number, so a percent sign in them is not taken for a placeholder.
    const auto insert = [](int couponNo, const QString& rowValues) {
        RefDb::Psql(u"INSERT INTO keld.test_coupons (coupon_no, shop_id, starts_at, ends_at, content, name, "
                    "state, code, terms, note, issuer) SELECT %1, v.*, '코드', '조건', '비고', '발행' FROM "
                    "(VALUES (%2)) AS v (shop_id, starts_at, ends_at, content, name, state)"_s.arg(couponNo)
                        .arg(rowValues));
    };
    if (!earlier.isEmpty())
        insert(40, earlier);
    insert(41, values);
    m_pane->OnSearch();
    QVERIFY(m_fixture->messages.messages().isEmpty());
    const int last = earlier.isEmpty() ? 0 : 1;
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), last + 1);
    QCOMPARE(row(last), cells);
    // 41 and not 40 shows that the checked row is the second one inserted.
    QCOMPARE(static_cast<const CRecordCupon*>(m_pane->m_wndReport->GetRecordAt(last))->m_nCouponNo, 41);
}

// Compares whole rows, so a reload that appended to the list, or went on counting in the first
// column, would fail.
void TestChildCupon::searchingTwiceGivesTheSameRows()
{
    QTest::mouseClick(m_pane->m_btnSearch, Qt::LeftButton);
    const QList<QStringList> first = rows();
    QVERIFY(first.size() >= 5);
    QTest::mouseClick(m_pane->m_btnSearch, Qt::LeftButton);
    QCOMPARE(rows(), first);

    // Nothing is kept between loads: a coupon the server no longer sends is gone.
    RefDb::Psql(u"DELETE FROM keld.coupons WHERE coupon_no = (SELECT min(coupon_no) FROM keld.coupons "
                "WHERE partner_id = 1001)"_s);
    QTest::mouseClick(m_pane->m_btnSearch, Qt::LeftButton);
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), first.size() - 1);
    QVERIFY(m_fixture->messages.messages().isEmpty());
}

// The two ways a load can fail: no server to answer, and a server that answers with an error.
void TestChildCupon::failedCallShowsDiagnosticsAndKeepsTheList_data()
{
    QTest::addColumn<bool>("stopDatabase");
    QTest::newRow("database stopped before the load") << true;
    QTest::newRow("procedure fails") << false;
}

void TestChildCupon::failedCallShowsDiagnosticsAndKeepsTheList()
{
    QFETCH(bool, stopDatabase);
    // A load that works comes first, so there is a list to keep. The local count hides the member
    // function rows() from here on.
    m_pane->OnSearch();
    const int rows = m_pane->m_wndReport->GetRowCount();
    QVERIFY(rows > 0);
    if (stopDatabase) {
        RefDb::Stop();
        m_bStopped = true;
    } else {
        // Repeats the parameters and result columns exactly, because PostgreSQL refuses to replace
        // a function with one of another result type. Just the body differs, and it raises an
        // error.
        RefDb::Psql(
            u"CREATE OR REPLACE FUNCTION public.xf_Partner_Coupon_List_Get_PartnerWeb(p_group integer, "
            "p_shop integer) RETURNS TABLE (coupon_no integer, shop_id integer, starts_at float8, "
            "ends_at float8, code text, content text, name text, terms text, note text, issuer text, "
            "state text) LANGUAGE plpgsql AS $f$ BEGIN RAISE EXCEPTION 'coupons unavailable'; END $f$;"_s);
    }
    QTest::mouseClick(m_pane->m_btnSearch, Qt::LeftButton);
    const QList<Message> shown = m_fixture->messages.messages();
    // The number of boxes is left open, but each must carry the diagnostics caption. The wording
    // is checked for the raised error alone, as that text is set here.
    QVERIFY(!shown.isEmpty());
    for (const Message& m : shown)
        QCOMPARE(m.caption, u"진단 정보"_s);
    if (!stopDatabase)
        QVERIFY(shown.first().text.contains(u"coupons unavailable"_s));
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), rows);
    // The old rows stay, so the notice must say that they come from an earlier query.
    QCOMPARE(m_pane->ListNotice(), u"조회하지 못했습니다. 위 목록은 앞서 조회한 결과입니다."_s);
}

int main(int argc, char** argv)
{
    // Widgets need the application object, so it is created before the test and outlives it.
    QApplication app(argc, argv);
    TestChildCupon test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childcupon.moc"
