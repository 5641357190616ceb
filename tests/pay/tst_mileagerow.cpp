// The mileage fetch buffer's fix-up and the record built from it, without a database: nulls, the
// server's day count, the change worked out from the two balances.
#include "grid/ReportCells.h"
#include "pay/CRecordMileage.h"

#include <QTest>
#include <climits>

using namespace Qt::StringLiterals;

// The cases fill a MileageRow by hand as a fetch would and pass it through FixRow(),
// CRecordMileage or MileageChange(). ClearRow() comes first, so fields a case does not set have a
// known state.
class TestMileageRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixUp();
    void nulls();
    void change_data();
    void change();
};

void TestMileageRow::fixUp()
{
    MileageRow row;
    ClearRow(row);
    // An indicator other than SQL_NULL_DATA marks a value that is present. Text lengths count
    // bytes, two for each UTF-16 unit: 2 for "a" and 4 for "bc".
    row.nInd[0] = row.nInd[1] = row.nInd[2] = 4;
    row.nBefore = 60000;
    row.nAfter = 58000;
    row.dtTime.dt = 42863.5; // the server's count: 2017-05-10 noon
    row.szInfo[0] = u'a';
    row.nInfoLen = 2;
    row.szMemo[0] = u'b';
    row.szMemo[1] = u'c';
    row.nMemoLen = 4;
    FixRow(row);
    // FixRow() moves the server's day count on by two days, 42863.5 to 42865.5, and the half day
    // stays noon.
    QCOMPARE(row.dtTime.dt, 42865.5);
    QVERIFY(row.dtTime.valid);
    CRecordMileage record(row);
    QCOMPARE(row.nChange, -2000);
    QCOMPARE(record.GetItemCount(), 7);
    QCOMPARE(record.GetItem(1)->GetCaption(), u"2017-05-10 12:00"_s);
    QCOMPARE(record.GetItem(2)->GetCaption(), u"-2,000"_s);
    QCOMPARE(record.GetItem(3)->GetCaption(), u"60,000"_s);
    QCOMPARE(record.GetItem(5)->GetCaption(), u"a"_s);
    QCOMPARE(record.GetItem(6)->GetCaption(), u"bc"_s);
}

void TestMileageRow::nulls()
{
    MileageRow row;
    ClearRow(row);
    row.nBefore = 5; // left from the row before
    row.nAfter = 6;
    row.szMemo[0] = u'x';
    row.szInfo[0] = u'y';
    // With null indicators the leftovers must not survive: balances become 0 and texts empty.
    row.nInd[0] = row.nInd[1] = row.nInd[2] = SQL_NULL_DATA;
    row.nMemoLen = row.nInfoLen = SQL_NULL_DATA;
    FixRow(row);
    QCOMPARE(row.nBefore, 0);
    QCOMPARE(row.nAfter, 0);
    QVERIFY(!row.dtTime.valid);
    QCOMPARE(row.szMemo[0], SQLWCHAR(0));
    QCOMPARE(row.szInfo[0], SQLWCHAR(0));
    // The length must not stay at SQL_NULL_DATA, which is negative, once the text is empty.
    QCOMPARE(row.nMemoLen, 0);
    CRecordMileage record(row);
    QCOMPARE(record.GetItem(1)->GetCaption(), QString()); // no time: an empty cell
}

void TestMileageRow::change_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("change");
    QTest::newRow("charge") << 0 << 60000 << 60000;
    QTest::newRow("transfer") << 60000 << 58000 << -2000;
    // The true difference is 4,294,967,295, which no 32-bit int holds, so the result stops at
    // INT_MAX. The next row is the same case with the sign turned.
    QTest::newRow("beyond the top: held") << INT_MIN << INT_MAX << INT_MAX;
    QTest::newRow("beyond the bottom: held") << INT_MAX << INT_MIN << INT_MIN;
}

void TestMileageRow::change()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, change);
    MileageRow row;
    ClearRow(row);
    row.nBefore = before;
    row.nAfter = after;
    QCOMPARE(MileageChange(row), change);
}

QTEST_GUILESS_MAIN(TestMileageRow)
#include "tst_mileagerow.moc"
