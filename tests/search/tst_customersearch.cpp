// The customer picker against the reference database: the shop's customers in the procedure's
// order, texts cut to 31 characters, a null phone shown empty, and the pick handing them on.
#include "grid/ReportControl.h"
#include "search/CAutoDong.h"
#include "search/CustomerRow.h"
#include "support/PaneFixture.h"

#include <QApplication>
#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

class TestCustomerSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void search_data();
    void search();
    void pickHandsOnTheCustomer();
    void failedSearchSaysSo_data();
    void failedSearchSaysSo();
    void rowRead_data();
    void rowRead();

private:
    std::unique_ptr<PaneFixture> m_fixture;
    QWidget* m_pane = nullptr; // the picker's pane, in the host
    CAutoDong* m_picker = nullptr;
};

void TestCustomerSearch::init()
{
    m_fixture = std::make_unique<PaneFixture>();
    m_pane = new QWidget(&m_fixture->host);
    m_picker = new CAutoDong;
    m_picker->m_bCustomerMode = true;
    m_picker->Create(m_pane);
}

// The raw pointers are not cleared here. They must not be used until init has set them again for
// the next row.
void TestCustomerSearch::cleanup()
{
    m_fixture.reset();
}

void TestCustomerSearch::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("phones");
    QTest::newRow("two by ID") << u"kim"_s << QStringList{u"kimcs"_s, u"kimcs2"_s}
                               << QStringList{u"010-1234-5678"_s, u"010-1234-9999"_s};
    // The three IDs hold the h in different places, so matching only the start of an ID would
    // fail. A null QString equals an empty one in QCOMPARE, so the row asks for an empty text, not
    // for a null one.
    QTest::newRow("null phone between phones")
        << u"h"_s << QStringList{u"choi.mj"_s, u"hanjy"_s, u"lee_yh"_s}
        << QStringList{u"(051) 747-1234"_s, QString(), u"01098765432"_s};
    QTest::newRow("40-character ID cut to 31")
        << u"kang"_s << QStringList{u"kang_very_long_customer_identif"_s} << QStringList{u"010-7777-8888"_s};
    // An apostrophe ends a string literal in SQL, so this row fails if the text reaches the
    // statement unescaped.
    QTest::newRow("apostrophe") << u"O'Neil"_s << QStringList{u"O'Neil"_s} << QStringList{u"010.3333.4444"_s};
    QTest::newRow("another shop's customers are not found")
        << u"sea_lover"_s << QStringList{} << QStringList{};
}

void TestCustomerSearch::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, phones);
    // The grid is read straight after this call, with no wait, so the search must have finished
    // when it returns.
    m_picker->SearchCustomer(text);
    QCOMPARE(m_picker->windowTitle(), u"고객 조회"_s);
    QCOMPARE(ColumnTexts(m_picker->Report(), 1), ids);
    QCOMPARE(ColumnTexts(m_picker->Report(), 2), phones);
    // Column 0 numbers the rows from 1, so three IDs expect "1", "2", "3". With no IDs the list
    // stays empty.
    QStringList numbers;
    for (int i = 1; i <= ids.size(); ++i)
        numbers << QString::number(i);
    QCOMPARE(ColumnTexts(m_picker->Report(), 0), numbers);
    // No customer found: a notice in place of the empty grid.
    QCOMPARE(m_picker->Notice(), ids.isEmpty() ? u"검색 결과가 없습니다."_s : QString());
    QCOMPARE(m_fixture->messages.texts(), QStringList{});
}

void TestCustomerSearch::pickHandsOnTheCustomer()
{
    QList<CObjCustomer> picked;
    // Copies the customer during the signal, so the checks below don't depend on how long the
    // pointer stays valid.
    connect(m_picker, &CAutoDong::PickedCustomer, this, [&](const CObjCustomer* c) { picked << *c; });
    m_picker->SearchCustomer(u"kim"_s);
    // Rows count from 0, so this is the second match, kimcs2.
    m_picker->Report()->SelectRow(1);
    QTest::keyClick(m_picker->Report(), Qt::Key_Return);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.front().m_nCustomerNo, 109);
    QCOMPARE(picked.front().m_strCustomerId, u"kimcs2"_s);
    QCOMPARE(picked.front().m_strPhone, u"010-1234-9999"_s);
}

void TestCustomerSearch::failedSearchSaysSo_data()
{
    QTest::addColumn<bool>("stopDatabase");
    QTest::newRow("database stopped") << true;
    QTest::newRow("procedure fails") << false;
}

void TestCustomerSearch::failedSearchSaysSo()
{
    // A clerk must not read a failed call as "this customer does not exist".
    QFETCH(bool, stopDatabase);
    m_picker->SearchCustomer(u"kim"_s);
    QCOMPARE(m_picker->Report()->GetRowCount(), 2);
    const RefDb::ServerGuard serverBack;
    if (stopDatabase)
        RefDb::Stop();
    else
        RefDb::Psql(u"ALTER FUNCTION public.xf_App_Partner_User_Search_PartnerWeb(integer, integer, text) "
                    "RENAME TO xf_search_away"_s);
    m_picker->SearchCustomer(u"kim"_s);
    QCOMPARE(m_picker->Notice(), u"조회하지 못했습니다."_s);
    QCOMPARE(m_picker->Report()->GetRowCount(), 0);
    QVERIFY(!m_fixture->messages.texts().isEmpty());
    QCOMPARE(m_fixture->messages.messages().first().caption, u"진단 정보"_s);
}

void TestCustomerSearch::rowRead_data()
{
    // What the driver left in the row for one customer: the phone's text and indicator; the ID
    // always arrives as "kimcs" (10 bytes).
    QTest::addColumn<QString>("written");
    QTest::addColumn<qint64>("indicator");
    QTest::addColumn<QString>("phone");
    QTest::newRow("byte length") << u"010-1234-5678"_s << qint64(26) << u"010-1234-5678"_s;
    QTest::newRow("null, after another customer's phone")
        << u"010-1234-5678"_s << qint64(SQL_NULL_DATA) << QString();
    QTest::newRow("length untold: the text in the buffer")
        << u"010-1234-5678"_s << qint64(SQL_NO_TOTAL) << u"010-1234-5678"_s;
    QTest::newRow("40 characters cut by the driver to 31")
        << QString(31, u'9') << qint64(80) << QString(31, u'9');
}

void TestCustomerSearch::rowRead()
{
    QFETCH(QString, written);
    QFETCH(qint64, indicator);
    QFETCH(QString, phone);
    CustomerRow row;
    // The loops below write no terminator. Where the indicator gives no length, the text's end
    // rests on what ClearRow left in the buffer.
    ClearRow(row);
    row.nCustomerNo = 109;
    for (qsizetype i = 0; i < written.size(); ++i)
        row.szPhone[i] = written[i].unicode();
    row.nPhoneLen = SQLLEN(indicator);
    const QString id = u"kimcs"_s;
    for (qsizetype i = 0; i < id.size(); ++i)
        row.szCustomerId[i] = id[i].unicode();
    // Indicators count bytes, two to a character: 5 characters give 10, and the phone's 13 give
    // 26.
    row.nCustomerIdLen = 10;
    const CObjCustomer customer = CustomerFromRow(row);
    QCOMPARE(customer.m_nCustomerNo, 109);
    QCOMPARE(customer.m_strPhone, phone);
    QCOMPARE(customer.m_strCustomerId, id);
}

// The QApplication must exist before init makes the first widget. The result of qExec becomes the
// exit code, which is not 0 when a test fails.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestCustomerSearch test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_customersearch.moc"
