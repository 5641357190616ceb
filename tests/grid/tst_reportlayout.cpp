// Report arithmetic and date texts: column sharing, row heights, caption placement, strftime
// formats and the automation-date arithmetic.
#include "grid/DateText.h"
#include "grid/ReportLayout.h"

#include <QTest>
#include <numeric>

using namespace keld;
using namespace Qt::StringLiterals;

using Widths = std::vector<int>;
// Both vector types are passed through the test tables as column values, so the meta-type system
// has to know them. The macros stand at global scope, ahead of the first addColumn that uses the
// types.
Q_DECLARE_METATYPE(Widths)
Q_DECLARE_METATYPE(std::vector<keld::ColumnWidth>)

class TestReportLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs these slots by name: the one ending in _data fills the table, then the one
    // without the suffix runs once for each row. Renaming only one of a pair separates them.
    void shareWidths_data();
    void shareWidths();
    void rowHeight();
    void captionFits_data();
    void captionFits();
    void captionRect_data();
    void captionRect();
    void formatDate_data();
    void formatDate();
    void addDays_data();
    void addDays();
};

void TestReportLayout::shareWidths_data()
{
    QTest::addColumn<std::vector<ColumnWidth>>("columns");
    QTest::addColumn<int>("available");
    QTest::addColumn<Widths>("expected");
    // These widths add up to 795, so a room of 795 gives every column its own width back and 1590
    // gives exactly twice that, with nothing to round.
    const std::vector<ColumnWidth> orders{{45}, {90}, {70}, {60}, {150}, {110}, {70}, {100}, {100}};
    QTest::newRow("order list at its width")
        << orders << 795 << Widths{45, 90, 70, 60, 150, 110, 70, 100, 100};
    QTest::newRow("order list doubled")
        << orders << 1590 << Widths{90, 180, 140, 120, 300, 220, 140, 200, 200};
    // 100 / 3 leaves one pixel over; the last column takes it, so the widths still add up to the
    // room.
    QTest::newRow("remainder to the last")
        << std::vector<ColumnWidth>{{1}, {1}, {1}} << 100 << Widths{33, 33, 34};
    // The fixed 30 comes off first. The remaining 380 is split 70 : 120, which is twice each
    // width: 140 and 240.
    QTest::newRow("fixed keeps its width")
        << std::vector<ColumnWidth>{{30, false}, {70}, {120}} << 410 << Widths{30, 140, 240};
    // A hidden column's weight drops out too: 300 over 30 + 120 doubles both visible columns.
    QTest::newRow("hidden gets nothing")
        << std::vector<ColumnWidth>{{30}, {70, true, false}, {120}} << 300 << Widths{60, 0, 240};
    // The fixed column alone exceeds the room, so the other one falls back to its own 70 instead
    // of a zero or negative share.
    QTest::newRow("no room left") << std::vector<ColumnWidth>{{300, false}, {70}} << 200 << Widths{300, 70};
    QTest::newRow("all fixed") << std::vector<ColumnWidth>{{30, false}, {70, false}} << 500 << Widths{30, 70};
    QTest::newRow("no columns") << std::vector<ColumnWidth>{} << 500 << Widths{};
    // A date column keeps the width its text needs; the others share the rest.
    QTest::newRow("minimum above the share")
        << std::vector<ColumnWidth>{{100}, {100, true, true, 120}, {200}} << 300 << Widths{60, 120, 120};
    // The plain share of 100 is already above 50, so this minimum changes nothing.
    QTest::newRow("minimum below the share")
        << std::vector<ColumnWidth>{{100}, {100, true, true, 50}, {200}} << 400 << Widths{100, 100, 200};
    // Equal shares would be 100 each. The last column takes its 150 and the first two split what
    // is left, 75 each.
    QTest::newRow("minimum of the last column")
        << std::vector<ColumnWidth>{{100}, {100}, {100, true, true, 150}} << 300 << Widths{75, 75, 150};
    // Pinning has to be repeated: the first column takes 100, which leaves 200 for weights 100 and
    // 200. The second would now get 66, under its minimum of 80, so it is pinned as well and 120
    // remains for the last.
    QTest::newRow("one pinned pins the next")
        << std::vector<ColumnWidth>{{10, true, true, 100}, {100, true, true, 80}, {200}} << 300
        << Widths{100, 80, 120};
    // Minimums win over the room: the result is 400 wide although only 300 is available.
    QTest::newRow("minimums beyond the room")
        << std::vector<ColumnWidth>{{100, true, true, 250}, {100, true, true, 150}} << 300
        << Widths{250, 150};
    // The fallback to the column's own width, 70, is still raised to its minimum of 90.
    QTest::newRow("no room left keeps minimums")
        << std::vector<ColumnWidth>{{300, false}, {70, true, true, 90}} << 200 << Widths{300, 90};
}

void TestReportLayout::shareWidths()
{
    QFETCH(std::vector<ColumnWidth>, columns);
    QFETCH(int, available);
    QFETCH(Widths, expected);
    QCOMPARE(ShareWidths(columns, available), expected);
}

// The expected heights are the first argument plus 4, but not less than the second: 30 + 4 passes
// 28, 20 + 4 just meets 24, and 21 is the first to push the row to 25.
void TestReportLayout::rowHeight()
{
    QCOMPARE(RowHeightFor(13, 28), 28);
    QCOMPARE(RowHeightFor(30, 28), 34);
    QCOMPARE(RowHeightFor(20, 24), 24);
    QCOMPARE(RowHeightFor(21, 24), 25);
    QCOMPARE(RowHeightFor(26, 32), 32);
}

void TestReportLayout::captionFits_data()
{
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<bool>("fits");
    QTest::newRow("narrower") << 50 << 100 << true;
    // The limit is inclusive, with padding taken off both sides. Writing it with kCellPadding
    // keeps this row and the next on the boundary if the padding changes.
    QTest::newRow("exactly the room") << 100 - 2 * kCellPadding << 100 << true;
    QTest::newRow("one pixel over") << 101 - 2 * kCellPadding << 100 << false;
    QTest::newRow("wider than the cell") << 150 << 100 << false;
    // Padding makes the room negative here, so even a text of width 0 does not fit.
    QTest::newRow("empty text, no room") << 0 << 0 << false;
}

void TestReportLayout::captionFits()
{
    QFETCH(int, textWidth);
    QFETCH(int, cellWidth);
    QFETCH(bool, fits);
    QCOMPARE(CaptionFits(textWidth, cellWidth), fits);
    // A column as wide as ColumnWidthFor gives always shows the text whole.
    QVERIFY(CaptionFits(textWidth, ColumnWidthFor(textWidth)));
    // One pixel more has to fail, which pins ColumnWidthFor to the smallest width that fits.
    QVERIFY(!CaptionFits(textWidth + 1, ColumnWidthFor(textWidth)));
}

void TestReportLayout::captionRect_data()
{
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRect>("expected");
    // cell 10..109 wide, room 13..106 (94 pixels)
    QTest::newRow("left") << 40 << int(Qt::AlignLeft) << QRect(13, 0, 40, 20);
    // The room ends at pixel 106, so 40 pixels of text start at 67.
    QTest::newRow("right") << 40 << int(Qt::AlignRight) << QRect(67, 0, 40, 20);
    // Of the 94 pixels 54 stay free; half of them, 27, go before the text: 13 + 27 = 40.
    QTest::newRow("centre") << 40 << int(Qt::AlignHCenter) << QRect(40, 0, 40, 20);
    // Plain right alignment would start at 13 + 94 - 200 = -93 and cut off the beginning of the
    // text. It starts at the left padding instead and keeps its full width.
    QTest::newRow("too wide, right aligned, starts left")
        << 200 << int(Qt::AlignRight) << QRect(13, 0, 200, 20);
    QTest::newRow("too wide, centred, starts left") << 200 << int(Qt::AlignHCenter) << QRect(13, 0, 200, 20);
}

void TestReportLayout::captionRect()
{
    QFETCH(int, textWidth);
    QFETCH(int, alignment);
    QFETCH(QRect, expected);
    QCOMPARE(CaptionRect(QRect(10, 0, 100, 20), textWidth, Qt::Alignment(alignment) | Qt::AlignVCenter),
             expected);
}

void TestReportLayout::formatDate_data()
{
    QTest::addColumn<double>("dt");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // An automation date counts days from 1899-12-30, with the time as a fraction of a day: 42799
    // is 2017-03-05 and 14.5 / 24 is 14:30.
    const double mar5at1430 = 42799 + 14.5 / 24;
    QTest::newRow("date") << mar5at1430 << true << u"%Y-%m-%d"_s << u"2017-03-05"_s;
    QTest::newRow("month day time") << mar5at1430 << true << u"%m-%d %H:%M"_s << u"03-05 14:30"_s;
    QTest::newRow("date and time") << mar5at1430 << true << u"%Y-%m-%d %H:%M"_s << u"2017-03-05 14:30"_s;
    QTest::newRow("empty format is the default")
        << mar5at1430 << true << QString() << u"Sun Mar/05/2017 02:30 PM"_s;
    QTest::newRow("default format written out")
        << mar5at1430 << true << u"%a %b/%d/%Y %I:%M %p"_s << u"Sun Mar/05/2017 02:30 PM"_s;
    QTest::newRow("noon") << 42865.5 << true << u"%m-%d %H:%M"_s << u"05-10 12:00"_s;
    // Cutting off the fraction of a second would show 00:00:59; rounding has to carry into the
    // minute.
    QTest::newRow("rounded to the second")
        << 42865.0 + 59.9999 / 86400 << true << u"%H:%M:%S"_s << u"00:01:00"_s;
    QTest::newRow("korean around the fields") << 42865.5 << true << u"%Y년 %m월"_s << u"2017년 05월"_s;
    // Below zero the fraction still counts forward from midnight: -1.25 is day -1 at 06:00, not a
    // day and a quarter before day 0.
    QTest::newRow("before day 0 keeps its time")
        << -1.25 << true << u"%Y-%m-%d %H:%M"_s << u"1899-12-29 06:00"_s;
    QTest::newRow("invalid") << 42865.5 << false << u"%Y"_s << QString();
    // Day 2958465 is 9999-12-31, so this is the first day past the range. It gives an empty text
    // although the value is flagged valid.
    QTest::newRow("beyond 9999") << 2958466.0 << true << u"%Y"_s << QString();
    QTest::newRow("before year 100") << -657435.0 << true << u"%Y"_s << QString();
}

void TestReportLayout::formatDate()
{
    QFETCH(double, dt);
    QFETCH(bool, valid);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(FormatDate(DateValue{dt, valid}, format), text);
}

void TestReportLayout::addDays_data()
{
    QTest::addColumn<double>("dt");
    QTest::addColumn<double>("days");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("valid");
    // Automation day 2 is 1900-01-01, so a count starting there needs two days added.
    QTest::newRow("server day to automation date") << 42863.5 << 2.0 << 42865.5 << true;
    QTest::newRow("server day zero") << 0.0 << 2.0 << 2.0 << true;
    // A plain sum would give 0.75. The value -1.25 lies at -0.75 on a straight time line, and two
    // days later is 1.25, still 06:00.
    QTest::newRow("across day 0") << -1.25 << 2.0 << 1.25 << true;
    // The reverse crossing: two days before 06:00 on day 0 is day -2 at 06:00, written -2.25,
    // where a plain sum gives -1.75.
    QTest::newRow("into negative") << 0.25 << -2.0 << -2.25 << true;
    // Past the last day the sum is still stored in dt; only the flag tells that it is unusable.
    QTest::newRow("out of range") << 2958465.5 << 2.0 << 2958467.5 << false;
}

void TestReportLayout::addDays()
{
    QFETCH(double, dt);
    QFETCH(double, days);
    QFETCH(double, expected);
    QFETCH(bool, valid);
    const DateValue moved = AddDays(DateValue{dt, true}, days);
    QCOMPARE(moved.dt, expected);
    QCOMPARE(moved.valid, valid);
    // An invalid date stays invalid, even where the moved day would be in range.
    QVERIFY(!AddDays(DateValue{dt, false}, days).valid);
}

// No GUI application is started, so these tests need no display and cannot create widgets; QRect
// comes from QtCore.
QTEST_GUILESS_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
