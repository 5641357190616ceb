// The order fetch buffer's fix-up after each fetch, without a database: text lengths as the driver
// reports them, the server's day count, nulls.
#include "order/OrderRow.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The whole buffer is first marked with '#', then at most N units of the text go in. A text as
// long as the buffer or longer leaves no terminator anywhere, so a later read stays in bounds only
// if FixRow has written one itself.
template <size_t N> void put(SQLWCHAR (&buffer)[N], const QString& text)
{
    std::fill(std::begin(buffer), std::end(buffer),
              SQLWCHAR(u'#')); // no terminator where the driver left none
    for (qsizetype i = 0; i < text.size() && i < qsizetype(N); ++i)
        buffer[i] = text[i].unicode();
}
// Reads up to the first zero unit, so it is meant for buffers that FixRow has already ended.
QString get(const SQLWCHAR* text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text));
}
} // namespace

// Builds rows as a fetch would leave them, passes them through FixRow and checks the fields
// afterwards. texts() runs once for each row of texts_data() and gives the same text and byte
// length to both address buffers, whose different sizes lead to different cuts. dates() and
// nulls() set the indicators by hand, and clear() covers ClearRow, which the other tests call
// first to start from known values.
class TestOrderRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void texts_data();
    void texts();
    void dates();
    void nulls();
    void clear();
};

void TestOrderRow::texts_data()
{
    QTest::addColumn<QString>("arrived");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("dest");
    const QString a63(63, u'가');
    // Lengths count bytes, two for each UTF-16 unit: 12 bytes are the 6 characters shown.
    QTest::newRow("plain") << u"서면로 68"_s << qint64(12) << u"서면로 68"_s << u"서면로 68"_s;
    // The old text is still in the buffer, but a null length must empty both fields.
    QTest::newRow("null") << u"xyz"_s << qint64(SQL_NULL_DATA) << QString() << QString();
    // The literal carries its own zero unit, which is the end FixRow has to find when the length
    // says nothing.
    QTest::newRow("length untold: up to the terminator")
        << u"xyz\0"_s << qint64(SQL_NO_TOTAL) << u"xyz"_s << u"xyz"_s;
    QTest::newRow("odd byte count rounds down") << u"abcd"_s << qint64(7) << u"abc"_s << u"abc"_s;
    QTest::newRow("63 characters whole") << a63 << qint64(126) << a63 << a63;
    // 128 bytes are 64 characters: the start field keeps 63 and its terminator, while the longer
    // destination field keeps them all.
    QTest::newRow("64 characters, cut by the driver")
        << QString(300, u'나') << qint64(128) << QString(63, u'나') << QString(64, u'나');
    QTest::newRow("300 characters") << QString(300, u'다') << qint64(600) << QString(63, u'다')
                                    << QString(255, u'다');
}

void TestOrderRow::texts()
{
    QFETCH(QString, arrived);
    QFETCH(qint64, length);
    QFETCH(QString, start);
    QFETCH(QString, dest);
    OrderRow row;
    ClearRow(row);
    // ClearRow does not set the indicators, so they need a value other than SQL_NULL_DATA before
    // FixRow reads them.
    std::fill(std::begin(row.nInd), std::end(row.nInd), 0);
    put(row.szStart, arrived);
    put(row.szDest, arrived);
    row.nStartLen = length;
    row.nDestLen = length;
    FixRow(row);
    QCOMPARE(get(row.szStart), start);
    QCOMPARE(get(row.szDest), dest);
    // SQL_NULL_DATA and SQL_NO_TOTAL are negative, and neither may remain as a length after the
    // fix-up.
    QVERIFY(row.nStartLen >= 0 && row.nDestLen >= 0);
}

void TestOrderRow::dates()
{
    OrderRow row;
    ClearRow(row);
    std::fill(std::begin(row.nInd), std::end(row.nInd), 8);
    row.dtOrder.dt = 42863.5; // the server counts from 1900-01-01
    row.dtEnd.dt = 0;
    FixRow(row);
    // FixRow adds two days, because day 0 of the date type is 1899-12-30: 42863.5 becomes 42865.5,
    // and the server's 0 becomes 2, which is 1900-01-01.
    QCOMPARE(row.dtOrder.dt, 42865.5);
    QVERIFY(row.dtOrder.valid);
    QCOMPARE(keld::FormatDate(row.dtOrder, u"%Y-%m-%d %H:%M"_s), u"2017-05-10 12:00"_s);
    QCOMPARE(keld::FormatDate(row.dtEnd, u"%Y-%m-%d"_s), u"1900-01-01"_s);
}

void TestOrderRow::nulls()
{
    // The driver leaves a null column's field as the previous row left it.
    OrderRow row;
    ClearRow(row);
    std::fill(std::begin(row.nInd), std::end(row.nInd), 4);
    row.nAmount = 15000;
    row.dtEnd.dt = 42863.5;
    FixRow(row);
    QCOMPARE(row.nAmount, 15000);
    row.nInd[2] = SQL_NULL_DATA; // amount
    row.nInd[5] = SQL_NULL_DATA; // end time
    FixRow(row);
    QCOMPARE(row.nAmount, 0);
    QVERIFY(!row.dtEnd.valid);
    QCOMPARE(keld::FormatDate(row.dtEnd, u"%m-%d %H:%M"_s), QString());
    row.nInd[5] = 8; // a later row with an end time shows it again
    // FixRow changed the date in place, so the server's own count is put in again, as a new fetch
    // would do.
    row.dtEnd.dt = 42863.5;
    FixRow(row);
    QVERIFY(row.dtEnd.valid);
    QCOMPARE(row.dtEnd.dt, 42865.5);
}

void TestOrderRow::clear()
{
    OrderRow row;
    // A pattern without zero bytes shows up any field that ClearRow fails to reset.
    std::memset(static_cast<void*>(&row), 0x5a, sizeof row);
    const SQLLEN ind = row.nInd[0];
    ClearRow(row);
    QCOMPARE(row.nOrderNo, 0);
    QCOMPARE(row.nState, 0);
    QCOMPARE(row.nAmount, 0);
    QCOMPARE(row.nDriverNo, 0);
    QCOMPARE(row.nStartLen, SQLLEN(0));
    QCOMPARE(row.nDestLen, SQLLEN(0));
    QVERIFY(std::all_of(std::begin(row.szStart), std::end(row.szStart), [](SQLWCHAR c) { return c == 0; }));
    QVERIFY(std::all_of(std::begin(row.szDest), std::end(row.szDest), [](SQLWCHAR c) { return c == 0; }));
    QVERIFY(row.dtOrder.valid && row.dtEnd.valid);
    // Dates count in days, so 1.0 / 24 allows one hour between the cleared order time and now.
    QVERIFY(qAbs(row.dtOrder.dt - keld::CurrentDate().dt) < 1.0 / 24);
    QCOMPARE(row.nInd[0], ind); // untouched
}

QTEST_GUILESS_MAIN(TestOrderRow)
#include "tst_orderrow.moc"
