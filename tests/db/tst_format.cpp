// Phone numbers, thousands and typed numbers.
#include "db/Format.h"
#include "db/OleDate.h"

#include <QTest>
#include <climits>

using namespace keld;

// Checks the conversions between stored values and the texts people see or type: phone numbers,
// grouped integers, typed numbers and OLE dates. Each conversion has a table of rows, and Qt Test
// runs the checking slot once per row, so a new case needs only a new row. The conversions are
// called directly, with no database or shared state, so rows and tests do not depend on order. The
// tables also fix what happens to malformed, empty and out-of-range input.
class TestFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void phone_data();
    void phone();
    void thousands_data();
    void thousands();
    void textToInt_data();
    void textToInt();
    void textToDouble_data();
    void textToDouble();
    void oleDates_data();
    void oleDates();
};

void TestFormat::phone_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("Seoul 10") << "0212345678"
                              << "02-1234-5678";
    // 02 is a two-digit area code; the last four digits are split off and the middle takes what is
    // left, three here and four above.
    QTest::newRow("Seoul 9") << "021234567"
                             << "02-123-4567";
    QTest::newRow("mobile") << "01012345678"
                            << "010-1234-5678";
    QTest::newRow("area 031") << "0311234567"
                              << "031-123-4567";
    QTest::newRow("0505") << "05051234567"
                          << "0505-123-4567";
    // The dashes are removed before grouping, so the old grouping is lost: unlike 0505, this
    // prefix gives 3-4-4.
    QTest::newRow("0502 is three digits") << "0502-123-4567"
                                          << "050-2123-4567";
    QTest::newRow("8 digits") << "15881234"
                              << "1588-1234";
    QTest::newRow("5 digits") << "12345"
                              << "1-2345";
    QTest::newRow("dashed comes back") << "010-1234-5678"
                                       << "010-1234-5678";
    QTest::newRow("parentheses and commas dropped") << "(010),1234-5678"
                                                    << "010-1234-5678";
    QTest::newRow("12 digits unchanged") << "050512345678"
                                         << "050512345678";
    // Too short to group, yet the dash is still dropped.
    QTest::newRow("4 digits stripped") << "12-34"
                                       << "1234";
    // A blank is not among the dropped characters, so the argument comes back untouched,
    // parentheses included.
    QTest::newRow("blank keeps argument") << "(02) 1234-5678"
                                          << "(02) 1234-5678";
    QTest::newRow("letters keep argument") << "010-abcd"
                                           << "010-abcd";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFormat::phone()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(FormatPhone(in), out);
}

void TestFormat::thousands_data()
{
    QTest::addColumn<int>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("0") << 0 << "0";
    QTest::newRow("999") << 999 << "999";
    QTest::newRow("1000") << 1000 << "1,000";
    QTest::newRow("1234567") << 1234567 << "1,234,567";
    QTest::newRow("-1000") << -1000 << "-1,000";
    // The sign must not count as a digit, or a comma would follow it.
    QTest::newRow("-999") << -999 << "-999";
    // Its magnitude does not fit an int, so negating it as an int first would overflow.
    QTest::newRow("int min") << INT_MIN << "-2,147,483,648";
    QTest::newRow("int max") << INT_MAX << "2,147,483,647";
}

void TestFormat::thousands()
{
    QFETCH(int, in);
    QFETCH(QString, out);
    QCOMPARE(FormatThousands(in), out);
    QCOMPARE(IntToText(in), QString::number(in));
}

void TestFormat::textToInt_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<int>("out");
    QTest::newRow("separators") << "12,345" << 12345;
    QTest::newRow("negative") << "-1,500" << -1500;
    QTest::newRow("blanks") << " 700 " << 700;
    QTest::newRow("inner minus dropped") << "1-2" << 12;
    // The comma is skipped and reading ends at the letter, so the 3 is not reached.
    QTest::newRow("stops at letter") << "1,2a3" << 12;
    QTest::newRow("opening parenthesis stays") << "(500)" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("too large") << "2,147,483,648" << INT_MAX;
    // The lower bound is -INT_MAX, not INT_MIN, so the result can be negated without overflow.
    QTest::newRow("too small") << "-2,147,483,649" << -INT_MAX;
    QTest::newRow("plus sign") << "+42" << 42;
}

void TestFormat::textToInt()
{
    QFETCH(QString, in);
    QFETCH(int, out);
    QCOMPARE(TextToInt(in), out);
}

void TestFormat::textToDouble_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("longitude") << "127.0285" << 127.0285;
    QTest::newRow("negative") << "-37.5" << -37.5;
    QTest::newRow("separators") << "1,234.5" << 1234.5;
    QTest::newRow("exponent") << "1.5e2" << 150.0;
    QTest::newRow("garbage") << "abc" << 0.0;
    QTest::newRow("trailing text") << " 35.1x" << 35.1;
}

void TestFormat::textToDouble()
{
    QFETCH(QString, in);
    QFETCH(double, out);
    QCOMPARE(TextToDouble(in), out);
}

void TestFormat::oleDates_data()
{
    QTest::addColumn<double>("ole");
    QTest::addColumn<QDateTime>("local");
    // This date is OLE day 43003, so the conversion adds 2: the server counts from 1900-01-01, OLE
    // from 1899-12-30.
    QTest::newRow("server 43001.5") << ServerDaysToOle(43001.5)
                                    << QDateTime(QDate(2017, 9, 25), QTime(12, 0));
    QTest::newRow("server 42863.5") << ServerDaysToOle(42863.5)
                                    << QDateTime(QDate(2017, 5, 10), QTime(12, 0));
    QTest::newRow("day 0 is 1899-12-30") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // The fraction counts forward even on negative days: day -1 plus 0.25 of a day is 06:00, where
    // plain addition would give 18:00 on the 28th.
    QTest::newRow("before day 0 keeps time") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    // 0.99999999 of a day rounds to 86,400 seconds, which must carry into the next day.
    QTest::newRow("rounds to the second") << 2.0 + 0.99999999 << QDateTime(QDate(1900, 1, 2), QTime(0, 0));
}

void TestFormat::oleDates()
{
    QFETCH(double, ole);
    QFETCH(QDateTime, local);
    QCOMPARE(OleDateToDateTime(ole), local);
    // Only whole and half days from day 0 on are converted back; they are exact in binary, while
    // the rounded row cannot return its input.
    if (ole >= 0 && ole == std::floor(ole * 2) / 2)
        QCOMPARE(DateTimeToOleDate(local), ole);
}

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
