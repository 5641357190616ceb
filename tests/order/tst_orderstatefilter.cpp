// The state filter of today's orders: the bits the four boxes add.
#include "order/OrderStateFilter.h"

#include <QTest>

using namespace keld;

// Runs OrderStateFilter once for each row of the data function and compares the mask it returns.
// Bit n stands for state n, so the dispatched box gives 8 + 16 + 32 = 56 and the completed box
// gives 64.
class TestOrderStateFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stateFilter_data();
    void stateFilter();
};

void TestOrderStateFilter::stateFilter_data()
{
    QTest::addColumn<bool>("received");
    QTest::addColumn<bool>("dispatched");
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("filter");
    QTest::newRow("all") << true << true << true << true << 255;
    QTest::newRow("none") << false << false << false << false << 0;
    // 135 is 128 + 4 + 2 + 1, the bits of states 7, 2, 1 and 0. With 56 and 64 from the other two
    // boxes it makes 255, without overlap.
    QTest::newRow("received and cancelled") << true << false << false << true << 135;
    QTest::newRow("dispatched: states 3 to 5") << false << true << false << false << 0b00111000;
    QTest::newRow("completed: state 6") << false << false << true << false << 0b01000000;
}

void TestOrderStateFilter::stateFilter()
{
    QFETCH(bool, received);
    QFETCH(bool, dispatched);
    QFETCH(bool, done);
    QFETCH(bool, cancelled);
    QFETCH(int, filter);
    QCOMPARE(OrderStateFilter(received, dispatched, done, cancelled), filter);
}

QTEST_GUILESS_MAIN(TestOrderStateFilter)
#include "tst_orderstatefilter.moc"
