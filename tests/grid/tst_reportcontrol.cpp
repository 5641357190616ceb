// The report kit and the cells: captions, sorting (stable, numeric, by date, Korean collation),
// the running index, row shading, the model's consistency, clicks, selection and column sizing.
#include "grid/ReportCells.h"
#include "grid/ReportCollation.h"
#include "grid/ReportControl.h"
#include "grid/ReportLayout.h"
#include "grid/ReportSetup.h"
#include "grid/RowShading.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <climits>
#include <functional>
#include <memory>

using namespace keld;
using namespace Qt::StringLiterals;

namespace {

int g_alive = 0; // records not yet deleted

// What one test record shows. A DateValue is a day number whose fraction is the time of day, plus
// a flag saying whether the date is valid.
struct Values
{
    int number;
    int state;
    DateValue date;
    QString text;
};

// Columns: 0 index, 1 number, 2 state, 3 date, 4 text, 5 id (the position in which it was added).
class TestRecord : public CReportRecord
{
public:
    // The order of the AddItem calls fixes the column each cell belongs to, so it must match
    // addColumns().
    TestRecord(int id, const Values& v) : m_nId(id)
    {
        ++g_alive;
        AddItem(new CItemIndex);
        AddItem(new CItemNumber(v.number));
        AddItem(new CItemState(v.state));
        AddItem(new CItemDate(v.date, u"%Y-%m-%d"_s));
        AddItem(new CItemText(v.text));
        AddItem(new CItemNumber(id));
    }
    // Lets the tests see when the control deletes a record, which they never do themselves.
    ~TestRecord() override { --g_alive; }
    void GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics) override
    {
        ShadeAlternateRow(args, metrics);
    }
    int m_nId;
};

// Chosen for its ties and edges: ids 0 and 3 share a number, 1 and 4 share number and text, 1 and
// 3 share a date, and 4 has an invalid date and a negative state.
const std::vector<Values> kRows{
    {1000, 7, {42800, true}, u"하늘동"_s},  {999, 6, {42799.5, true}, u"가람동"_s},
    {-1000, 0, {42801, true}, u"apple"_s},  {1000, 2, {42799.5, true}, u"Banana"_s},
    {999, -1, {42790, false}, u"가람동"_s},
};

// The last argument makes a column sortable; column 5, which shows the id, is left out so that
// header clicks on it can be tested.
void addColumns(CReportControl& report)
{
    const QStringList captions{{}, u"금액"_s, u"오더상태"_s, u"접수일자"_s, u"출발지"_s, u"번호"_s};
    const int widths[] = {45, 60, 70, 90, 150, 40};
    for (int i = 0; i < captions.size(); ++i)
        report.AddColumn(new CReportColumn(i, captions[i], widths[i], true, i != 5));
}

// The id is the place in the list, so an expected order can be written as a list of ids. The
// control takes the records over, and they become rows only with Populate().
void fill(CReportControl& report, const std::vector<Values>& rows = kRows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        report.AddRecord(new TestRecord(static_cast<int>(i), rows[i]));
    report.Populate();
}

// The cast holds because fill() and the tests that use this put nothing but TestRecord into the
// report.
QList<int> shownIds(const CReportControl& report)
{
    QList<int> ids;
    for (int r = 0; r < report.GetRowCount(); ++r)
        ids << static_cast<TestRecord*>(report.GetRecordAt(r))->m_nId;
    return ids;
}

// Asks the model, not the record's item, because an index cell has no caption of its own and gets
// its number from the row it is shown in.
QString text(const CReportControl& report, int row, int column)
{
    return report.model()->index(row, column).data().toString();
}

// The middle of the section, in viewport coordinates: near an edge a press could be taken for
// resizing the column instead of a click.
QPoint headerPoint(const CReportControl& report, int column)
{
    const QHeaderView* h = report.horizontalHeader();
    return QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
}

} // namespace

class TestReportControl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row, so every count of living records starts at
    // zero.
    void init() { g_alive = 0; }
    void stateWords_data();
    void stateWords();
    void captions_data();
    void captions();
    void sorting_data();
    void sorting();
    void textKeysOrderAsTextsCompare();
    void customAndMixedColumnsSortThroughCompare();
    void headerClickSortsAndIndexFollows();
    void modelStaysConsistent();
    void resetDeletesRecords();
    void shading();
    void clicks();
    void selectionFollowsSort();
    void columnsShareWidth();
    void cutTextsAndDates();
    void captionKeepsColumnAlignment_data();
    void captionKeepsColumnAlignment();
    void poolReturnsBlocksWhenEmpty();
};

// 0 to 2, 3 to 4, 5 and 6 have words of their own; whatever lies outside, negative codes included,
// falls to the last word.
void TestReportControl::stateWords_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("word");
    for (int c : {0, 1, 2})
        QTest::addRow("%d", c) << c << u"접수"_s;
    for (int c : {3, 4})
        QTest::addRow("%d", c) << c << u"배차"_s;
    QTest::newRow("5") << 5 << u"운행"_s;
    QTest::newRow("6") << 6 << u"종료"_s;
    for (int c : {7, 8, 100, -1, INT_MIN})
        QTest::addRow("%d", c) << c << u"취소"_s;
}

void TestReportControl::stateWords()
{
    QFETCH(int, code);
    QFETCH(QString, word);
    const CItemState cell(code);
    QCOMPARE(cell.GetCaption(), word);
    // The value stays the raw code even where several codes share a word, and sorting relies on
    // that.
    QCOMPARE(cell.GetValue(), double(code));
}

using ItemPtr = std::shared_ptr<CReportItem>;
// The test table copies its values. A shared pointer lets those copies refer to one cell, which is
// deleted with the last of them.
Q_DECLARE_METATYPE(ItemPtr)

void TestReportControl::captions_data()
{
    QTest::addColumn<ItemPtr>("item");
    QTest::addColumn<QString>("caption");
    // Day 42799 is 2017-03-05, and 14.5 / 24 of a day is 14:30.
    const DateValue mar5at1430{42799 + 14.5 / 24, true};
    QTest::newRow("999") << ItemPtr(new CItemNumber(999)) << u"999"_s;
    QTest::newRow("1000") << ItemPtr(new CItemNumber(1000)) << u"1,000"_s;
    QTest::newRow("-1000") << ItemPtr(new CItemNumber(-1000)) << u"-1,000"_s;
    QTest::newRow("0") << ItemPtr(new CItemNumber(0)) << u"0"_s;
    // INT_MIN has no positive counterpart in an int, so a caption made by negating first and
    // adding the sign later would overflow.
    QTest::newRow("smallest int") << ItemPtr(new CItemNumber(INT_MIN)) << u"-2,147,483,648"_s;
    QTest::newRow("date") << ItemPtr(new CItemDate(mar5at1430, u"%Y-%m-%d"_s)) << u"2017-03-05"_s;
    QTest::newRow("month day time") << ItemPtr(new CItemDate(mar5at1430, u"%m-%d %H:%M"_s))
                                    << u"03-05 14:30"_s;
    QTest::newRow("date and time") << ItemPtr(new CItemDate(mar5at1430, u"%Y-%m-%d %H:%M"_s))
                                   << u"2017-03-05 14:30"_s;
    QTest::newRow("default format") << ItemPtr(new CItemDate(mar5at1430, {}))
                                    << u"Sun Mar/05/2017 02:30 PM"_s;
    // The flag decides, not the number: 42799 is a usable day, yet the caption stays empty.
    QTest::newRow("invalid date") << ItemPtr(new CItemDate({42799, false}, u"%Y"_s)) << QString();
    QTest::newRow("text") << ItemPtr(new CItemText(u"부산 'O'"_s)) << u"부산 'O'"_s;
    QTest::newRow("empty text") << ItemPtr(new CItemText) << QString();
    QTest::newRow("index keeps no caption") << ItemPtr(new CItemIndex) << QString();
}

void TestReportControl::captions()
{
    QFETCH(ItemPtr, item);
    QFETCH(QString, caption);
    QCOMPARE(item->GetCaption(), caption);
    // A caption kept after the first call must read the same as a newly made one.
    QCOMPARE(item->GetCaption(), caption); // asked again: the same
}

// Column -1 means no sorting. Wherever cells are equal the expected order is that of adding, in
// both directions.
void TestReportControl::sorting_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("added order") << -1 << true << QList<int>{0, 1, 2, 3, 4};
    // By value -1000, 999, 999, 1000, 1000. Sorted as text, the captions starting with 1,000 would
    // come before 999.
    QTest::newRow("numbers, not texts") << 1 << true << QList<int>{2, 1, 4, 0, 3};
    // Descending is not the ascending list reversed: that would give 3, 0, 4, 1, 2, with the ties
    // turned round.
    QTest::newRow("numbers descending, ties stay") << 1 << false << QList<int>{0, 3, 1, 4, 2};
    // The codes in order are -1, 0, 2, 6, 7. Both -1 and 7 show the same word, yet they end up at
    // opposite ends.
    QTest::newRow("states by code, not word") << 2 << true << QList<int>{4, 2, 3, 1, 0};
    // Id 4 comes first for being invalid; then 1 and 3 tie at 42799.5, followed by 42800 and
    // 42801.
    QTest::newRow("dates, invalid first") << 3 << true << QList<int>{4, 1, 3, 0, 2};
    // Korean collation puts Hangul before Latin letters and ignores case among them.
    QTest::newRow("korean collation") << 4 << true << QList<int>{1, 4, 0, 2, 3};
    // The two equal texts, ids 1 and 4, move to the end together but keep their order.
    QTest::newRow("korean collation descending") << 4 << false << QList<int>{3, 2, 0, 1, 4};
    QTest::newRow("index cells all equal") << 0 << true << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("index cells descending") << 0 << false << QList<int>{0, 1, 2, 3, 4};
}

void TestReportControl::sorting()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QList<int>, ids);
    if (column == 4 && keld::test::UnderWine())
        QSKIP("Wine's CompareStringEx does not order Hangul as Windows does");
    CReportControl report;
    addColumns(report);
    // Set before any record exists: Populate() in fill() is what applies it.
    report.SetSortColumn(column, ascending);
    fill(report);
    QCOMPARE(shownIds(report), ids);
}

// A sort may compare prepared keys instead of the texts. Both ways must agree on each of the 144
// ordered pairs, including a text with itself, or the order would depend on the way taken.
void TestReportControl::textKeysOrderAsTextsCompare()
{
    // Equal texts among them: ties must stay ties, or a sort puts equal rows in any order.
    const QStringList texts{u"부전동"_s,
                            u"부전동"_s,
                            u"전포동"_s,
                            u"Apple"_s,
                            u"apple"_s,
                            u"부산 부산진구 부전동 503-15"_s,
                            u"부산 부산진구 부전동 168-1"_s,
                            QString(),
                            u"하늘동"_s,
                            u"가"_s,
                            u"10"_s,
                            u"9"_s};
    // Comparisons promise only negative, zero or positive, not a size, so just the signs are
    // compared.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            // Keys made anew each time, as a sort makes them row by row.
            const int byKey = ReportTextSortKey(a).compare(ReportTextSortKey(b));
            QVERIFY2(sign(byKey) == sign(CompareReportText(a, b)), qPrintable(a + u" / "_s + b));
        }
    }
}

namespace {
// Sorts by the length of its text, longest first: only Compare knows that.
class LengthItem : public CReportItemText
{
public:
    using CReportItemText::CReportItemText;
    // Negative when this text is the longer one, which puts it first: ccc against a gives 1 - 3 =
    // -2.
    int Compare(const CReportItem* other, const CReportControl*) const override
    {
        return int(other->GetCaption().size() - GetCaption().size());
    }
    // Without this the cell would pass for ordinary text, by its base class, and could be sorted
    // by text without a call to Compare.
    SortKind GetSortKind() const override { return kCustom; }
};

class OneItemRecord : public CReportRecord
{
public:
    OneItemRecord(CReportItem* item, int id) : m_nId(id) { AddItem(item); }
    int m_nId;
};

// Takes functions that make the cells rather than the cells themselves, because the report deletes
// its records on return; the same list can then be sorted again the other way.
QList<int> sortedIds(const std::vector<std::function<CReportItem*()>>& items, bool ascending)
{
    CReportControl report;
    report.AddColumn(new CReportColumn(0, {}, 50));
    report.SetSortColumn(0, ascending);
    int id = 0;
    for (const auto& make : items)
        report.AddRecord(new OneItemRecord(make(), id++));
    report.Populate();
    QList<int> ids;
    for (int r = 0; r < report.GetRowCount(); ++r)
        ids << static_cast<OneItemRecord*>(report.GetRecordAt(r))->m_nId;
    return ids;
}
} // namespace

void TestReportControl::customAndMixedColumnsSortThroughCompare()
{
    const std::vector<std::function<CReportItem*()>> custom{
        [] { return new LengthItem(u"bb"_s); }, [] { return new LengthItem(u"a"_s); },
        [] { return new LengthItem(u"ccc"_s); }, [] { return new LengthItem(u"dd"_s); }};
    // Lengths are 2, 1, 3, 2, so ascending by Compare is ccc, bb, dd, a. The ties 0 and 3 keep
    // their order here and in the descending sort.
    QCOMPARE(sortedIds(custom, true), (QList<int>{2, 0, 3, 1}));
    QCOMPARE(sortedIds(custom, false), (QList<int>{1, 0, 3, 2}));
    // Numbers and dates together compare by value; a text among them by caption.
    const std::vector<std::function<CReportItem*()>> mixed{[] { return new CItemNumber(42800); },
                                                           [] {
                                                               return new CItemDate({42799.5, true}, {});
                                                           },
                                                           [] { return new CItemNumber(5); },
                                                           [] {
                                                               return new CItemDate({42790, false}, {});
                                                           }};
    // The invalid date comes below even the number 5, although its day number is 42790; then
    // 42799.5 and 42800 follow by value.
    QCOMPARE(sortedIds(mixed, true), (QList<int>{3, 2, 1, 0}));
    const std::vector<std::function<CReportItem*()>> withText{[] { return new CItemNumber(2); },
                                                              [] { return new CItemText(u"10"_s); },
                                                              [] { return new CItemNumber(1); }};
    // One text makes the whole column compare by caption: 1, 10, 2. By value it would be 1, 2, 10,
    // which is ids 2, 0, 1.
    QCOMPARE(sortedIds(withText, true), (QList<int>{2, 1, 0}));
}

// Clicks go to the header's viewport, the widget that receives the mouse. The window has to be
// exposed first so that the sections have their final places.
void TestReportControl::headerClickSortsAndIndexFollows()
{
    if (keld::test::UnderWine())
        QSKIP("Wine's CompareStringEx does not order Hangul as Windows does");
    CReportControl report;
    SetupReport(&report);
    addColumns(report);
    fill(report);
    report.resize(600, 300);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QWidget* header = report.horizontalHeader()->viewport();

    QTest::mouseClick(header, Qt::LeftButton, {}, headerPoint(report, 4));
    QCOMPARE(report.GetSortColumn(), 4);
    QCOMPARE(shownIds(report), (QList<int>{1, 4, 0, 2, 3}));
    // The index belongs to the row, not to the record: it runs from 1 to 5 whatever the sort.
    for (int r = 0; r < 5; ++r)
        QCOMPARE(text(report, r, 0), QString::number(r + 1));

    // A second click on the same column turns the direction; a click on another column starts
    // ascending again, as the next sort shows.
    QTest::mouseClick(header, Qt::LeftButton, {}, headerPoint(report, 4));
    QVERIFY(!report.IsSortAscending());
    QCOMPARE(shownIds(report), (QList<int>{3, 2, 0, 1, 4}));

    // Another column after a sort: ties keep the order of adding, not the previous order.
    QTest::mouseClick(header, Qt::LeftButton, {}, headerPoint(report, 1));
    // The rows stood as 3, 2, 0, 1, 4 before. A stable sort of that order would put 3 ahead of 0;
    // sorting from the order of adding gives 0 before 3.
    QCOMPARE(shownIds(report), (QList<int>{2, 1, 4, 0, 3}));

    // Column 5 is not sortable.
    QTest::mouseClick(header, Qt::LeftButton, {}, headerPoint(report, 5));
    QCOMPARE(report.GetSortColumn(), 1);
    QCOMPARE(shownIds(report), (QList<int>{2, 1, 4, 0, 3}));
    for (int r = 0; r < 5; ++r)
        QCOMPARE(text(report, r, 0), QString::number(r + 1));
}

// The tester listens to the model's signals and checks it after each change. It is attached before
// the columns are added, so that the inserts, sorts and resets below are all watched.
void TestReportControl::modelStaysConsistent()
{
    CReportControl report;
    QAbstractItemModelTester tester(report.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    addColumns(report);
    fill(report);
    QCOMPARE(report.model()->rowCount(), 5);
    report.SetSortColumn(4);
    report.Populate();
    report.SelectRow(2);
    QTest::mouseClick(report.horizontalHeader()->viewport(), Qt::LeftButton, {}, headerPoint(report, 1));
    report.ResetContent();
    QCOMPARE(report.model()->rowCount(), 0);
    // Populating an empty report must neither add rows nor upset the tester.
    report.Populate();
    QCOMPARE(report.model()->rowCount(), 0);
    fill(report, {kRows[0], kRows[1]});
    QCOMPARE(report.model()->rowCount(), 2);
    // The sort outlives ResetContent(): 1000 was added before 999, but 999 shows first. Row 1 is
    // then the record with state 7.
    QCOMPARE(text(report, 0, 1), u"999"_s);
    QCOMPARE(text(report, 1, 2), u"취소"_s);
    QCOMPARE(report.model()->headerData(1, Qt::Horizontal).toString(), u"금액"_s);
}

// The inner block ends the report's life before the last check, so deletion by ResetContent() and
// by the destructor are both counted.
void TestReportControl::resetDeletesRecords()
{
    {
        CReportControl report;
        addColumns(report);
        fill(report);
        QCOMPARE(g_alive, 5);
        // Added but not yet populated records belong to the control too.
        report.AddRecord(new TestRecord(9, kRows[0]));
        // The new record counts at once but gets a row only with the next Populate().
        // ResetContent() must delete it all the same, or g_alive would stay at 1.
        QCOMPARE(report.GetRowCount(), 5);
        QCOMPARE(report.GetRecordCount(), 6);
        report.ResetContent();
        QCOMPARE(g_alive, 0);
        QCOMPARE(report.GetRowCount(), 0);
        fill(report);
        QCOMPARE(g_alive, 5);
    }
    QCOMPARE(g_alive, 0);
}

void TestReportControl::shading()
{
    CReportControl report;
    SetupReport(&report);
    addColumns(report);
    // Six equal records, so a difference in colour can come only from the row or the column.
    fill(report, std::vector<Values>(6, kRows[0]));
    report.resize(600, 300);
    const QColor shade(235, 235, 235);
    const QColor index(230, 196, 186);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            const QVariant bg = report.model()->index(r, c).data(Qt::BackgroundRole);
            // The index column has its own colour in every row and is not shaded. Elsewhere rows
            // 1, 3 and 5 are shaded, while even rows give no background, which reads back as an
            // invalid QColor.
            const QColor expected = c == 0 ? index : (r % 2 ? shade : QColor());
            QCOMPARE(bg.value<QColor>(), expected);
        }
    }
    // And as drawn: a spot away from the text in row 1, in the index column and beside it.
    const QImage image = report.viewport()->grab().toImage();
    // The model may name the right colour and the drawing still miss it, so pixels are checked as
    // well, one pixel inside the corner of each cell.
    const QRect indexCell = report.visualRect(report.model()->index(1, 0));
    const QRect numberCell = report.visualRect(report.model()->index(1, 1));
    const QRect plainCell = report.visualRect(report.model()->index(2, 1));
    QCOMPARE(image.pixelColor(indexCell.topLeft() + QPoint(1, 1)), index);
    QCOMPARE(image.pixelColor(numberCell.topLeft() + QPoint(1, 1)), shade);
    // Row 2 has no background of its own, so the view's base colour must show through.
    QCOMPARE(image.pixelColor(plainCell.topLeft() + QPoint(1, 1)), report.palette().color(QPalette::Base));
    // The vertical grid line closes every cell.
    QCOMPARE(image.pixelColor(plainCell.topRight() + QPoint(0, 2)), report.GetGridColor());
}

void TestReportControl::clicks()
{
    CReportControl report;
    SetupReport(&report);
    addColumns(report);
    fill(report);
    report.resize(600, 400);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QSignalSpy spy(&report, &CReportControl::RowClicked);

    // Column 4 and row 1 differ on purpose: swapped arguments in the signal would be noticed.
    const QRect cell = report.visualRect(report.model()->index(1, 4));
    QTest::mouseClick(report.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].value<CReportRecord*>(), report.GetRecordAt(1));
    QCOMPARE(spy[0][1].toInt(), 1);
    QCOMPARE(spy[0][2].toInt(), 4);
    // The click also selects the row, besides sending the signal.
    QCOMPARE(report.GetFirstSelectedRow(), 1);

    // Empty space below the rows and the header name no row.
    QTest::mouseClick(report.viewport(), Qt::LeftButton, {}, QPoint(20, report.viewport()->height() - 3));
    // Column 5 is not sortable, so this click neither sorts nor reports a row.
    QTest::mouseClick(report.horizontalHeader()->viewport(), Qt::LeftButton, {}, headerPoint(report, 5));
    QCOMPARE(spy.size(), 1);
}

// The selection is tied to the record, not to the row number. Id 0 starts in row 0, and sorting by
// text gives 1, 4, 0, 2, 3, so it is found again in row 2.
void TestReportControl::selectionFollowsSort()
{
    if (keld::test::UnderWine())
        QSKIP("Wine's CompareStringEx does not order Hangul as Windows does");
    CReportControl report;
    SetupReport(&report);
    addColumns(report);
    fill(report);
    QCOMPARE(report.GetFirstSelectedRecord(), nullptr);
    QCOMPARE(report.GetSelectedCount(), 0);
    report.SelectRow(0); // id 0, 하늘동
    // The pointer stays good through the sort, which only reorders the rows; a ResetContent()
    // would delete the record.
    CReportRecord* picked = report.GetFirstSelectedRecord();
    QTest::mouseClick(report.horizontalHeader()->viewport(), Qt::LeftButton, {}, headerPoint(report, 4));
    QCOMPARE(report.GetFirstSelectedRecord(), picked);
    QCOMPARE(report.GetFirstSelectedRow(), 2);
    QCOMPARE(report.GetSelectedCount(), 1);
    report.ClearSelectedRows();
    QCOMPARE(report.GetFirstSelectedRecord(), nullptr);
    // A new load starts without a selection.
    report.SelectRow(1);
    report.Populate();
    QCOMPARE(report.GetSelectedCount(), 0);
}

void TestReportControl::columnsShareWidth()
{
    if (keld::test::UnderWine())
        QSKIP("the widths follow the style's and the faces' measures, which under Wine are neither "
              "Windows' nor Linux's");
    CReportControl report;
    // The look asks for a row height of 32 and a grid colour, both read back below.
    SetupReport(&report, ReportLook{32, QColor(130, 130, 130), true});
    auto* number = new CReportColumn(0, u"순번"_s, 30, true, false);
    number->SetAlignment(Qt::AlignHCenter);
    report.AddColumn(number);
    report.AddColumn(new CReportColumn(1, u"동"_s, 70));
    report.AddColumn(new CReportColumn(2, u"주소"_s, 120));
    report.resize(400, 270);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    const QHeaderView* h = report.horizontalHeader();
    const int total = h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2);
    // The sections fill the viewport exactly: a pixel lost in rounding would leave a gap, one too
    // many would overflow it.
    QCOMPARE(total, report.viewport()->width());
    // Cross-multiplied to compare the ratio 70 to 120 without division. One pixel in column 1
    // changes the difference by 120, so the limit allows about two pixels of rounding.
    QVERIFY(qAbs(h->sectionSize(2) * 70 - h->sectionSize(1) * 120) <= 120 * 2);
    // A lower limit, as the rows may be taller than asked but not lower.
    QVERIFY(report.verticalHeader()->defaultSectionSize() >= 32);
    QCOMPARE(report.GetGridColor(), QColor(130, 130, 130));
    // The role also carries the vertical alignment, so the mask leaves just the horizontal part to
    // compare.
    QCOMPARE(report.model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                 Qt::AlignHorizontal_Mask,
             int(Qt::AlignHCenter));
    // Narrower: still filling, still in proportion.
    report.resize(300, 270);
    QCOMPARE(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2), report.viewport()->width());
}

// A text wider than its cell shows whole in its tooltip (one that fits has none); a narrow list
// keeps its date column wide enough for the date.
void TestReportControl::cutTextsAndDates()
{
    // Column widths and text widths are both measured in pixels here, so the result hangs on the
    // real fonts.
    if (keld::test::UnderWine())
        QSKIP("the widths follow the style's and the faces' measures, which under Wine are neither "
              "Windows' nor Linux's");
    CReportControl report;
    SetupReport(&report);
    addColumns(report);
    const QString longText = u"부산광역시 부산진구 서면로 68 삼층 한참 긴 주소"_s;
    fill(report, {{1, 0, {42800, true}, longText}, {2, 0, {42801, true}, u"동"_s}});
    // The columns ask for 455 pixels together, so at 300 they have to shrink, and the long address
    // cannot fit.
    report.resize(300, 200);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));

    QCOMPARE(report.GetCutText(0, 4), longText);
    // An empty result means that nothing is cut, which is also what the date column must report
    // however narrow the list is.
    QCOMPARE(report.GetCutText(1, 4), QString());
    QCOMPARE(report.GetCutText(0, 3), QString());
    // Resting on the cut cell shows it whole.
    const QRect cell = report.visualRect(report.model()->index(0, 4));
    // A tooltip event needs the position twice, in the viewport to find the cell and on the screen
    // to place the tip.
    QHelpEvent help(QEvent::ToolTip, cell.center(), report.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(report.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), longText);
    const int dateWidth = report.fontMetrics().horizontalAdvance(text(report, 0, 3));
    QVERIFY2(CaptionFits(dateWidth, report.columnWidth(3)),
             qPrintable(u"date %1 px in a column of %2"_s.arg(dateWidth).arg(report.columnWidth(3))));
    // The other columns still fill the rest.
    int total = 0;
    // Room kept for the date must come out of the other columns and not widen the list past its
    // viewport.
    for (int c = 0; c < report.GetColumnCount(); ++c)
        total += report.columnWidth(c);
    QCOMPARE(total, report.viewport()->width());
}

void TestReportControl::captionKeepsColumnAlignment_data()
{
    // Cells keep their column's alignment whatever the script of their text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    const QList<std::pair<const char*, QString>> texts{{"Latin", u"Haeundae-ro 264"_s},
                                                       {"Korean", u"해운대해변로 264"_s},
                                                       {"digits first", u"264 해운대"_s},
                                                       {"Latin then Korean", u"Busan 해운대"_s}};
    const QList<std::pair<const char*, int>> alignments{
        {"right", Qt::AlignRight}, {"left", Qt::AlignLeft}, {"centre", Qt::AlignHCenter}};
    // Gives twelve rows, every text under every alignment. Digits first and mixed scripts are
    // there because a layout could pick its side from the text instead of the column.
    for (const auto& [alignName, alignment] : alignments)
        for (const auto& [textName, text] : texts)
            QTest::addRow("%s, %s", textName, alignName) << text << alignment;
}

// Draws one caption into a white image and looks for where the dark pixels begin and end, then
// compares that with the room the cell leaves for text.
void TestReportControl::captionKeepsColumnAlignment()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QImage image(400, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The cell lies 50 pixels from both sides of the image, so text that runs out of it is still
    // seen and measured.
    const QRect cell(50, 0, 300, 30);
    CItemText item(text);
    {
        // The inner block ends the painter before the image is read, so that all drawing is
        // finished by then.
        QPainter painter(&image);
        painter.setFont(QFont(u"NanumGothic"_s, 10));
        painter.setPen(Qt::black);
        CReportDrawArgs args;
        args.pPainter = &painter;
        args.rcItem = cell;
        args.pItem = &item;
        CReportItemMetrics metrics;
        metrics.strText = item.GetCaption();
        metrics.nAlignment = Qt::Alignment(alignment) | Qt::AlignVCenter;
        item.OnDrawCaption(&args, &metrics);
    }
    // Starts from an impossible range: if nothing is drawn, right stays below left and the check
    // after the loop fails.
    int left = image.width();
    int right = -1;
    // The threshold of 160 skips the faint pixels that smoothing leaves at the edges of the
    // letters.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY(right >= left);
    const QRect room = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
    const QString where = u"ink %1..%2 in %3..%4"_s.arg(left).arg(right).arg(room.left()).arg(room.right());
    // The text may end up to 3 pixels short of the padding, since letters carry a little blank of
    // their own, but may not run into it.
    if (alignment == Qt::AlignRight)
        QVERIFY2(right <= room.right() && right >= room.right() - 3, qPrintable(where));
    else if (alignment == Qt::AlignLeft)
        QVERIFY2(left >= room.left() && left <= room.left() + 3, qPrintable(where));
    else
        QVERIFY2(qAbs((left + right) / 2 - room.center().x()) <= 3, qPrintable(where));
}

void TestReportControl::poolReturnsBlocksWhenEmpty()
{
    // The counts are for the whole process, so records left over from an earlier test would
    // already show here.
    QCOMPARE(detail::PoolLiveObjects(), size_t(0));
    {
        CReportControl report;
        addColumns(report);
        fill(report, std::vector<Values>(2000, kRows[1]));
        if (detail::PoolLiveObjects() == 0)
            QSKIP("records come from the global heap in this build");
        // Seven objects per record: the record itself and its six cells.
        QCOMPARE(detail::PoolLiveObjects(), size_t(2000 * 7));
        QVERIFY(detail::PoolReservedBytes() > 0);
        // A reload reuses the places of the records it deletes.
        const size_t reserved = detail::PoolReservedBytes();
        report.ResetContent();
        fill(report, std::vector<Values>(2000, kRows[0]));
        QCOMPARE(detail::PoolReservedBytes(), reserved);
        // The last row shows the text of the second load, so the reused places hold new data.
        QCOMPARE(text(report, 1999, 4), u"하늘동"_s);
    }
    QCOMPARE(detail::PoolLiveObjects(), size_t(0));
    // With no live object left the pool gives its blocks back instead of keeping them for later.
    QCOMPARE(detail::PoolReservedBytes(), size_t(0));
}

// The report is a widget, so this main must create a QApplication; the guiless one would not do.
QTEST_MAIN(TestReportControl)
#include "tst_reportcontrol.moc"
