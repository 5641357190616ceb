// What the live order board works out from a load: state groups and which changes are told, the
// tracking of states from load to load, the strip's text, and the highlight's fading.
#include "grid/RowHighlight.h"
#include "order/OrderBoard.h"

#include <QTest>

using namespace keld;
using namespace Qt::StringLiterals;

// Feeds fixed values to the board's free functions and to one tracker, and compares what comes
// back, without opening a window or a database. Qt Test pairs each slot ending in _data with the
// slot of the same name, which runs once per row and fetches the columns by name. The tracker test
// has no table, because its steps build on what the same tracker has kept from earlier loads.
class TestBoardState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void notableChanges_data();
    void notableChanges();
    void trackerSeesChangesAcrossLoads();
    void stripText_data();
    void stripText();
    void highlightFades_data();
    void highlightFades();
};

// By these rows codes 0 to 2 form one group, 3 to 5 the next, 6 stands alone, and 7, 8 and
// negative codes are cancellations. A move inside a group is not told (3 to 5), a move onwards is
// (2 to 5), and a return to the first group is not (3 to 0).
void TestBoardState::notableChanges_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("told");
    QTest::newRow("received -> dispatched") << 0 << 3 << true;
    QTest::newRow("received -> under way") << 2 << 5 << true;
    QTest::newRow("dispatched -> under way") << 3 << 5 << false;
    QTest::newRow("under way -> completed") << 5 << 6 << true;
    QTest::newRow("received -> cancelled") << 1 << 7 << true;
    QTest::newRow("cancelled by the centre (8)") << 0 << 8 << true;
    QTest::newRow("cancelled 7 -> 8") << 7 << 8 << false;
    QTest::newRow("within received") << 0 << 2 << false;
    QTest::newRow("back to received") << 3 << 0 << false;
    QTest::newRow("negative code is a cancellation") << 4 << -1 << true;
}

void TestBoardState::notableChanges()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, told);
    // The 1 is just an order number to fill the struct; the two states alone differ from row to
    // row.
    QCOMPARE(IsNotableChange({1, from, to}), told);
}

void TestBoardState::trackerSeesChangesAcrossLoads()
{
    OrderStateTracker tracker;
    QVERIFY(tracker.Update({{1, 0}, {2, 0}, {3, 3}}).empty()); // first sight is no change
    auto changes = tracker.Update({{1, 0}, {2, 3}, {3, 3}});
    // A failed QCOMPARE leaves the slot, so changes[0] below is not read from an empty result.
    QCOMPARE(changes.size(), 1u);
    QCOMPARE(changes[0].orderNo, 2);
    QCOMPARE(changes[0].oldState, 0);
    QCOMPARE(changes[0].newState, 3);
    QVERIFY(tracker.Update({{1, 0}, {2, 3}, {3, 3}}).empty()); // seen once, told once
    // Order 3 left out of a load (filtered, or a failed load) and back completed: still a change.
    QVERIFY(tracker.Update({{1, 0}}).empty());
    changes = tracker.Update({{1, 0}, {3, 6}});
    QCOMPARE(changes.size(), 1u);
    QCOMPARE(changes[0].orderNo, 3);
    // The 3 can only come from before the gap, so the tracker must keep entries that a load leaves
    // out.
    QCOMPARE(changes[0].oldState, 3);
}

void TestBoardState::stripText_data()
{
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("text");
    // Counted by group: 0, 1, 2 make 3; 3, 4, 5, 5 make 4; 6 makes 1; 7, 8, -1 make 3.
    const QList<int> states{0, 1, 2, 3, 4, 5, 5, 6, 7, 8, -1};
    QTest::newRow("all four") << states << 255 << true << u"접수 3   배차 4   완료 1   취소 3"_s;
    QTest::newRow("empty list") << QList<int>{} << 255 << true << u"접수 0   배차 0   완료 0   취소 0"_s;
    // 191 is 255 without 64, the bit of state 6. A group that was not asked for shows a dash,
    // since 0 would claim there are none.
    QTest::newRow("completed filtered out")
        << QList<int>{0, 3} << 191 << true << u"접수 1   배차 1   완료 -   취소 0"_s;
    QTest::newRow("nothing ticked") << QList<int>{} << 0 << true << u"접수 -   배차 -   완료 -   취소 -"_s;
    QTest::newRow("failed load") << QList<int>{0} << 255 << false << u"접수 -   배차 -   완료 -   취소 -"_s;
}

void TestBoardState::stripText()
{
    QFETCH(QList<int>, states);
    QFETCH(int, filter);
    QFETCH(bool, loaded);
    QFETCH(QString, text);
    QCOMPARE(CountStripText(CountStates(std::vector<int>(states.begin(), states.end())), filter, loaded),
             text);
}

void TestBoardState::highlightFades_data()
{
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<double>("strength");
    QTest::newRow("just changed") << qint64(0) << 1.0;
    // A negative age counts as just changed instead of giving a strength above 1.
    QTest::newRow("clock behind") << qint64(-50) << 1.0;
    QTest::newRow("end of hold") << qint64(kHighlightHoldMs) << 1.0;
    QTest::newRow("halfway through the fade") << qint64(kHighlightHoldMs + kHighlightFadeMs / 2) << 0.5;
    QTest::newRow("faded") << qint64(kHighlightMs) << 0.0;
    QTest::newRow("long gone") << qint64(3'600'000) << 0.0;
}

void TestBoardState::highlightFades()
{
    QFETCH(qint64, ageMs);
    QFETCH(double, strength);
    QCOMPARE(HighlightStrength(ageMs), strength);
    const QColor white(255, 255, 255);
    const QColor yellow = QColor::fromRgb(kHighlightColor);
    const QColor drawn = BlendColor(white, yellow, strength);
    // The strength comes from the table's literals, so comparing doubles exactly is sound here.
    // For the halfway row only the range of the blue channel is checked, which leaves the rounding
    // of the blend open.
    if (strength == 1.0)
        QCOMPARE(drawn, yellow);
    else if (strength == 0.0)
        QCOMPARE(drawn, white);
    else
        QVERIFY(drawn != white && drawn != yellow && drawn.blue() < 255 && drawn.blue() > yellow.blue());
}

QTEST_MAIN(TestBoardState)
#include "tst_boardstate.moc"
