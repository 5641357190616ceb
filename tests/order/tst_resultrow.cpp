// The answer row of the write procedures and the state filter of today's orders, without a
// database: the message cut at its returned length, and the filter bits of the four boxes.
#include "order/ResultRow.h"

#include <QTest>

using namespace keld;
using namespace Qt::StringLiterals;

// Two independent tables drive this class. message() fills a ResultRow by hand and checks the text
// ResultMessage takes from it, and stateFilter() checks the mask for a choice of boxes. Lengths
// are in bytes and may be negative markers, as a driver returns them.
class TestResultRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void message_data();
    void message();
    void stateFilter_data();
    void stateFilter();
};

void TestResultRow::message_data()
{
    QTest::addColumn<QString>("arrived");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("shown");
    // The last character differs from the others, so losing it or cutting one too early shows in
    // the comparison.
    const QString long127 = QString(126, u'가') + u'끝';
    // 26 bytes are 13 characters.
    QTest::newRow("as returned") << u"이미 취소된 오더입니다."_s << qint64(26)
                                 << u"이미 취소된 오더입니다."_s;
    // 6 bytes are 3 characters. The buffer goes on with "def" and no terminator, so the length
    // alone must end the text.
    QTest::newRow("shorter length wins over the terminator") << u"abcdef"_s << qint64(6) << u"abc"_s;
    QTest::newRow("odd byte count rounds down") << u"abcdef"_s << qint64(5) << u"ab"_s;
    QTest::newRow("null") << u"stale"_s << qint64(SQL_NULL_DATA) << QString();
    QTest::newRow("length untold: up to the terminator")
        << u"이미 취소된 오더입니다.\0"_s << qint64(SQL_NO_TOTAL) << u"이미 취소된 오더입니다."_s;
    QTest::newRow("127 characters whole") << long127 << qint64(254) << long127;
    // 600 bytes would be 300 characters, more than was copied in. The result must stop at 127
    // instead of following the length.
    QTest::newRow("longer, cut at the buffer") << long127 << qint64(600) << long127;
}

void TestResultRow::message()
{
    QFETCH(QString, arrived);
    QFETCH(qint64, length);
    QFETCH(QString, shown);
    ResultRow row;
    // Whatever the text does not cover stays '#', so a read beyond the right end becomes visible
    // in the result.
    std::fill(std::begin(row.szMessage), std::end(row.szMessage), SQLWCHAR(u'#'));
    for (qsizetype i = 0; i < arrived.size() && i < 127; ++i)
        row.szMessage[i] = arrived[i].unicode();
    row.nMessageLen = length;
    QCOMPARE(ResultMessage(row), shown);
}

// The same five cases stand in TestOrderStateFilter, so a change to the mask has to be made in
// both tables.
void TestResultRow::stateFilter_data()
{
    QTest::addColumn<bool>("received");
    QTest::addColumn<bool>("dispatched");
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("filter");
    QTest::newRow("all") << true << true << true << true << 255;
    QTest::newRow("none") << false << false << false << false << 0;
    // 135 is 128 + 4 + 2 + 1: states 7, 2, 1 and 0.
    QTest::newRow("received and cancelled") << true << false << false << true << 135;
    QTest::newRow("dispatched: states 3 to 5") << false << true << false << false << 0b00111000;
    QTest::newRow("completed: state 6") << false << false << true << false << 0b01000000;
}

void TestResultRow::stateFilter()
{
    QFETCH(bool, received);
    QFETCH(bool, dispatched);
    QFETCH(bool, done);
    QFETCH(bool, cancelled);
    QFETCH(int, filter);
    QCOMPARE(OrderStateFilter(received, dispatched, done, cancelled), filter);
}

QTEST_GUILESS_MAIN(TestResultRow)
#include "tst_resultrow.moc"
