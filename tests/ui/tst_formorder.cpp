// The order in which Tab walks a form: columns side by side, rows top to bottom, left to right
// within a row.
#include "ui/FormOrder.h"

#include <QTest>

using namespace keld;

using Rects = std::vector<QRect>;
using Order = std::vector<int>;

class TestFormOrder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<Rects>("rects");
        QTest::addColumn<Order>("expected");
        QTest::newRow("empty") << Rects{} << Order{};
        // A form on the left, a filter row with its buttons over a list on the right: the whole
        // form first, then the filters, their buttons and the list.
        QTest::newRow("form beside a list")
            << Rects{{11, 7, 137, 22},  {160, 49, 301, 177}, {166, 19, 26, 10}, {310, 6, 28, 34},
                     {355, 14, 52, 22}, {11, 60, 115, 18},   {203, 19, 26, 10}}
            << Order{0, 5, 2, 6, 3, 4, 1};
        // A taller button beside its field stays after it; the button above stays above.
        QTest::newRow("field with a taller button")
            << Rects{{57, 40, 50, 18}, {11, 60, 115, 18}, {126, 57, 22, 24}} << Order{0, 1, 2};
        QTest::newRow("row listed out of order")
            << Rects{{79, 248, 34, 19}, {43, 248, 32, 19}, {116, 248, 32, 19}} << Order{1, 0, 2};
        // A button as high as two fields comes after both.
        QTest::newRow("button beside two fields") << Rects{{68, 90, 91, 12},
                                                           {68, 107, 91, 12},
                                                           {58, 138, 55, 10},
                                                           {131, 138, 62, 10},
                                                           {164, 89, 54, 39}}
                                                  << Order{0, 1, 4, 2, 3};
        // A drop-down's template rectangle reaches into the list below it.
        QTest::newRow("header row over a list") << Rects{{104, 10, 77, 19},
                                                         {364, 5, 32, 29},
                                                         {0, 41, 417, 185},
                                                         {7, 8, 51, 22},
                                                         {309, 14, 48, 30}}
                                                << Order{3, 0, 4, 1, 2};
    }
    void order()
    {
        QFETCH(Rects, rects);
        QFETCH(Order, expected);
        QCOMPARE(FormOrder(rects), expected);
    }
};

QTEST_GUILESS_MAIN(TestFormOrder)
#include "tst_formorder.moc"
