// The picker: columns by mode, rows sorted by "동" and numbered as shown, a click or Enter picks
// at once and clears the selection, placement under the edit without taking focus, the keys of that
// edit, the ways it hides, and the notice shown when a search lists nothing.
#include "base/Settings.h"
#include "grid/ReportControl.h"
#include "search/CAutoDong.h"
#include "search/GeoQuery.h"
#include "support/GeoTestServer.h"
#include "support/PaneFixture.h"
#include "support/TestSupport.h"
#include "support/WindowKeys.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// The answer of the address service for these rows, in the order given. Item n lies at 129 + n / 8
// and 35 + n / 8, so the first is at 129.125, 35.125 and a pick can be traced back to its item by
// its coordinates. The texts go in unescaped and so must hold no XML markup characters.
QByteArray items(const QList<std::pair<QString, QString>>& titleAndDong)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><channel>";
    int n = 0;
    for (const auto& [title, dong] : titleAndDong) {
        ++n;
        xml += "<item><title>" + title.toUtf8() + "</title><localName_3>" + dong.toUtf8() +
               "</localName_3><lng>" + QByteArray::number(129 + n / 8.0) + "</lng><lat>" +
               QByteArray::number(35 + n / 8.0) + "</lat></item>"; // eighths: exact in binary
    }
    return xml + "</channel>";
}

QStringList headers(const CReportControl* report)
{
    QStringList out;
    for (int c = 0; c < report->model()->columnCount(); ++c)
        out << report->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

// What one Picked signal carried, copied while the signal runs, so nothing here depends on how
// long the picker keeps the object it points to.
struct Pick
{
    QString address;
    QString dong;
    int x = 0;
    int y = 0;
    int requester = 0;
    bool null = false;
    // Stays -1 until a signal has been recorded. Zero would mean that the selection was already
    // gone when the owner was called.
    int selectedDuringPick = -1;
};

} // namespace

// Address cases go through makePane(), an answer set on the local server, SearchAddress() and then
// ShowUnder(). Customer cases fill the picker with AddCustomerRow() and Populate() instead of a
// search. SearchAddress() returns only when its wait is over, so the rows can be checked on the
// next line. Picks reach m_picks through the connection made in recordPicks().
class TestAutoDong : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void modes_data();
    void modes();
    void sortedByDongAndNumbered();
    void eachSearchShowsOnlyItsOwnRows();
    void waitCursorWhileWaiting();
    void clickPicksAtOnce();
    void enterPicksSelectedRowOnce();
    void escapeAndCloseBoxHide();
    void hidesTheUsualWays_data();
    void hidesTheUsualWays();
    void keysOfTheEditSteerIt();
    void firstDownSelectsTheFirstRow_data();
    void firstDownSelectsTheFirstRow();
    void noticeInPlaceOfRows_data();
    void noticeInPlaceOfRows();
    void placedUnderEditWithoutFocus();
    void customerRows();

private:
    // A pane with two edits and its picker, in address mode unless told otherwise.
    void makePane(bool customerMode = false);
    void recordPicks();
    // Shows the pane, searches (answered with rows) and shows the picker under the departure edit.
    void showWithRows();

    std::unique_ptr<FreshSettings> m_settings;
    // Answers the address searches in place of the real service. init() writes its address into
    // the settings.
    std::unique_ptr<GeoTestServer> m_server;
    // Owns both edits and, once Create() has run, the picker too. The three pointers below are
    // good only while it lives.
    std::unique_ptr<QWidget> m_pane;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_dest = nullptr;
    CAutoDong* m_picker = nullptr;
    // Filled by address picks only. Customer picks arrive by another signal, which the cases that
    // need it connect themselves.
    QList<Pick> m_picks;
};

// The fresh settings come first, because the server's address is written into them. A search made
// before that line would not go to the test server.
void TestAutoDong::init()
{
    m_settings = std::make_unique<FreshSettings>();
    m_server = std::make_unique<GeoTestServer>();
    SetSettingValue(QString::fromLatin1(kGeoBaseUrlKey), m_server->baseUrl());
    m_picks.clear();
}

// The pane goes first and takes the edits and the picker with it, while the server and the
// settings they may use are still there.
void TestAutoDong::cleanup()
{
    m_pane.reset();
    m_picker = nullptr;
    m_server.reset();
    m_settings.reset();
}

// The mode is set before Create(), and modes() reads the captions and the sort column straight
// afterwards with no search between. The picker is made without a parent and gets the pane as its
// parent in Create().
void TestAutoDong::makePane(bool customerMode)
{
    m_pane = std::make_unique<QWidget>();
    m_pane->setGeometry(100, 100, 600, 400);
    m_start = new QLineEdit(m_pane.get());
    m_start->setGeometry(20, 60, 230, 28);
    m_dest = new QLineEdit(m_pane.get());
    m_dest->setGeometry(20, 120, 230, 28);
    m_picker = new CAutoDong;
    m_picker->m_bCustomerMode = customerMode;
    m_picker->Create(m_pane.get());
    m_picker->SetOwner(m_pane.get());
    // Watches the grid's model through the whole case. The picker is its parent, so the two are
    // deleted together.
    new QAbstractItemModelTester(m_picker->Report()->model(),
                                 QAbstractItemModelTester::FailureReportingMode::QtTest, m_picker);
    recordPicks();
}

void TestAutoDong::recordPicks()
{
    // The pane is the context object, so the connection ends with it. The lambda runs inside the
    // emit, before the picker goes on to clear its selection.
    connect(m_picker, &CAutoDong::Picked, m_pane.get(), [this](const CObjAddrData* data, int requester) {
        Pick p;
        p.null = !data;
        if (data)
            p = {data->m_strAddress, data->m_strDong, data->m_nX, data->m_nY, requester, false, 0};
        p.requester = requester;
        p.selectedDuringPick = m_picker->Report()->GetSelectedCount();
        m_picks << p;
        m_picker->hide(); // as the order pane does
    });
}

void TestAutoDong::modes_data()
{
    QTest::addColumn<bool>("customer");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("sortColumn");
    // Column 1 is the name the addresses are sorted by. The -1 of the customer row means no sort:
    // customers stay in the order they were added.
    QTest::newRow("address") << false << QStringList{u"순번"_s, u"동"_s, u"주소"_s} << 1;
    QTest::newRow("customer") << true << QStringList{QString(), u"고객 ID"_s, u"전화번호"_s} << -1;
}

void TestAutoDong::modes()
{
    QFETCH(bool, customer);
    QFETCH(QStringList, captions);
    QFETCH(int, sortColumn);
    makePane(customer);
    CReportControl* report = m_picker->Report();
    QCOMPARE(report->objectName(), u"1011"_s);
    QCOMPARE(headers(report), captions);
    QCOMPARE(report->GetSortColumn(), sortColumn);
    QVERIFY(!report->GetColumn(0)->IsSortable());
    QVERIFY(report->GetColumn(1)->IsSortable() && report->GetColumn(2)->IsSortable());
    QCOMPARE(report->GetMinimumRowHeight(), 32);
    QCOMPARE(report->GetGridColor(), QColor(130, 130, 130));
    QCOMPARE(m_picker->windowTitle(), u"주소 검색"_s);
    // A window of its own although it has a parent: as a Qt::Tool it belongs to the pane's window,
    // and WA_ShowWithoutActivating asks for a showing that leaves the keys with the pane.
    QVERIFY(m_picker->isWindow());
    QCOMPARE(m_picker->windowType(), Qt::Tool);
    QVERIFY(m_picker->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!m_picker->isVisible());
    QCOMPARE(m_picker->parentWidget(), m_pane.get());
    QCOMPARE(m_picker->Owner(), m_pane.get());
}

void TestAutoDong::sortedByDongAndNumbered()
{
    if (UnderWine())
        QSKIP("the picker sorts in Korean, which Wine's CompareStringEx does not order as Windows does");
    makePane();
    // The results are kept as 4, 1, 2, 3: a title with "경남" goes to the front, so the later one
    // ends up first, and the others follow in order. Sorting by name then moves 2 to the top and
    // leaves 4, 1, 3 as they were.
    m_server->setXml(items({{u"경남 하늘동 1"_s, u"하늘동"_s},
                            {u"부산 가람동 2"_s, u"가람동"_s},
                            {u"부산 하늘동 3"_s, u"하늘동"_s},
                            {u"경남 하늘동 4"_s, u"하늘동"_s}}));
    // The number comes back unchanged as the requester of a pick, which tells the owner the edit
    // that the search was made for.
    m_picker->SearchAddress(u"동"_s, 1032);
    CReportControl* report = m_picker->Report();
    QCOMPARE(m_picker->windowTitle(), u"주소검색"_s);
    QCOMPARE(m_picker->m_nRequester, 1032);
    QCOMPARE(m_picker->m_listGeo.size(), 4u);
    // Numbers follow the rows as shown, after the sort, and not the order of delivery.
    QCOMPARE(ColumnTexts(report, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QCOMPARE(ColumnTexts(report, 1), (QStringList{u"가람동"_s, u"하늘동"_s, u"하늘동"_s, u"하늘동"_s}));
    // Equal names keep the order of the results: "경남" titles first, in reverse, then the rest.
    QCOMPARE(ColumnTexts(report, 2),
             (QStringList{u"부산 가람동 2"_s, u"경남 하늘동 4"_s, u"경남 하늘동 1"_s, u"부산 하늘동 3"_s}));

    // The two-row case: 하늘동 delivered first is listed second.
    m_server->setXml(items({{u"부산 하늘동"_s, u"하늘동"_s}, {u"부산 가람동"_s, u"가람동"_s}}));
    m_picker->SearchAddress(u"동"_s, 1033);
    QCOMPARE(ColumnTexts(report, 0), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(ColumnTexts(report, 1), (QStringList{u"가람동"_s, u"하늘동"_s}));
}

void TestAutoDong::eachSearchShowsOnlyItsOwnRows()
{
    makePane();
    m_server->setXml(items({{u"부산 가 1"_s, u"가동"_s}, {u"부산 나 2"_s, u"나동"_s}}));
    m_picker->SearchAddress(u"가"_s, 1032);
    QCOMPARE(m_picker->Report()->GetRowCount(), 2);

    // One result after two: a row left from the first search would show up as a second one here,
    // in the grid or in m_listGeo.
    m_server->setXml(items({{u"부산 다 3"_s, u"다동"_s}}));
    m_picker->SearchAddress(u"다"_s, 1032);
    QCOMPARE(ColumnTexts(m_picker->Report(), 2), QStringList{u"부산 다 3"_s});
    QCOMPARE(m_picker->m_listGeo.size(), 1u);

    // A bad answer ends with an empty grid, and the picker still shows.
    m_server->setXml("<channel><item><title>x</title></item>");
    m_picker->SearchAddress(u"라"_s, 1032);
    QCOMPARE(m_picker->Report()->GetRowCount(), 0);
    QVERIFY(m_picker->m_listGeo.empty());
    m_pane->show();
    m_picker->ShowUnder(m_start);
    QVERIFY(m_picker->isVisible());
}

void TestAutoDong::waitCursorWhileWaiting()
{
    makePane();
    // The silent server sends no answer, so only the timeout ends this search. The setting keeps
    // the wait short.
    SetSettingValue(QString::fromLatin1(kGeoTimeoutKey), 300);
    m_server->setAnswer(GeoTestServer::Mode::Silent, {});
    int shapeDuringWait = -1;
    // The request reaches the server while SearchAddress() is still waiting, the one moment at
    // which the cursor can be seen. With no request or no override cursor the shape stays -1 and
    // the comparison fails.
    m_server->setOnRequest([&] {
        if (const QCursor* c = QGuiApplication::overrideCursor())
            shapeDuringWait = c->shape();
    });
    m_picker->SearchAddress(u"가"_s, 1032);
    QCOMPARE(shapeDuringWait, int(Qt::WaitCursor));
    // The cursor must be given back after a timeout too, or the application would keep the wait
    // shape.
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(m_picker->Report()->GetRowCount(), 0);
}

void TestAutoDong::clickPicksAtOnce()
{
    makePane();
    m_server->setXml(items({{u"부산 하늘동 1"_s, u"하늘동"_s}, {u"부산 가람동 2"_s, u"가람동"_s}}));
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    m_picker->SearchAddress(u"동"_s, 1033);
    m_picker->ShowUnder(m_dest);
    QVERIFY(QTest::qWaitForWindowExposed(m_picker));

    CReportControl* report = m_picker->Report();
    // Row 1 on screen is the first item delivered, since 가람동 sorts above 하늘동. Its coordinates
    // below show that the pick follows the sorted row and not the index in the answer.
    const QRect second = report->visualRect(report->model()->index(1, 2));
    QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(m_picks.size(), 1);
    const Pick& p = m_picks.front();
    QCOMPARE(p.address, u"부산 하늘동 1"_s);
    QCOMPARE(p.dong, u"하늘동"_s);
    QCOMPARE(p.x, 4125000); // 129.125
    QCOMPARE(p.y, 2125000); // 35.125
    QCOMPARE(p.requester, 1033);
    QCOMPARE(p.selectedDuringPick, 1); // the owner runs before the selection is cleared
    QCOMPARE(report->GetSelectedCount(), 0);
    QVERIFY(!m_picker->isVisible());

    // The header and the empty space below the rows pick nothing.
    m_picker->ShowUnder(m_dest);
    // Section 0 is the number column, which does not sort, so this click has no effect at all on
    // the rows.
    QTest::mouseClick(report->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(report->horizontalHeader()->sectionPosition(0) + 5, 5));
    // Three pixels above the bottom edge is well below the two rows, where there is no index to
    // pick.
    QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, QPoint(10, report->viewport()->height() - 3));
    QCOMPARE(m_picks.size(), 1);
}

void TestAutoDong::enterPicksSelectedRowOnce()
{
    makePane();
    m_server->setXml(items({{u"부산 가람동"_s, u"가람동"_s}}));
    m_picker->SearchAddress(u"가람"_s, 1032);
    CReportControl* report = m_picker->Report();

    QTest::keyClick(report, Qt::Key_Return); // nothing selected
    QCOMPARE(m_picks.size(), 0);
    // Enter acts on the selection alone, so the same key that did nothing before now picks this
    // row.
    report->SelectRow(0);
    QTest::keyClick(report, Qt::Key_Return);
    QCOMPARE(m_picks.size(), 1);
    QCOMPARE(m_picks.front().requester, 1032);
    QCOMPARE(report->GetSelectedCount(), 0);
    QTest::keyClick(report, Qt::Key_Enter); // the selection went with the pick
    // Sent to the picker itself this time. Neither the keypad's Enter in the grid nor Return in
    // the window may repeat the pick.
    QTest::keyClick(m_picker, Qt::Key_Return);
    QCOMPARE(m_picks.size(), 1);
}

void TestAutoDong::escapeAndCloseBoxHide()
{
    makePane();
    m_server->setXml(items({{u"부산 가람동"_s, u"가람동"_s}}));
    m_pane->show();
    m_picker->SearchAddress(u"가람"_s, 1032);
    m_picker->ShowUnder(m_start);
    QVERIFY(m_picker->isVisible());
    // With a row selected, Escape could be mistaken for a choice. It must hide the picker and pick
    // nothing.
    m_picker->Report()->SelectRow(0);
    QTest::keyClick(m_picker->Report(), Qt::Key_Escape);
    QVERIFY(!m_picker->isVisible());
    QVERIFY(m_picks.isEmpty());

    // The next search shows it again, with its own rows.
    m_server->setXml(items({{u"부산 나래동"_s, u"나래동"_s}}));
    m_picker->SearchAddress(u"나래"_s, 1032);
    m_picker->ShowUnder(m_start);
    QVERIFY(m_picker->isVisible());
    QCOMPARE(ColumnTexts(m_picker->Report(), 1), QStringList{u"나래동"_s});

    // A QPointer turns null when its object is deleted, so this tells a hidden picker from a
    // destroyed one. The picker has to outlive its close box because later searches use it again.
    QPointer<CAutoDong> alive(m_picker);
    QVERIFY(m_picker->close());
    QVERIFY(alive);
    QVERIFY(!m_picker->isVisible());
}

// The edit gets the focus before the picker shows, as when a clerk has typed the search there. The
// names are delivered already in sorted order, so row 0 is 가람동 and row 1 is 나래동.
void TestAutoDong::showWithRows()
{
    m_server->setXml(items({{u"부산 가람동"_s, u"가람동"_s}, {u"부산 나래동"_s, u"나래동"_s}}));
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    m_start->setFocus();
    m_picker->SearchAddress(u"동"_s, 1032);
    m_picker->ShowUnder(m_start);
    QVERIFY(QTest::qWaitForWindowExposed(m_picker));
}

void TestAutoDong::hidesTheUsualWays_data()
{
    // Without a window manager the picker has no close box: each of these must do on its own.
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("hides");
    QTest::newRow("Escape in the edit") << u"escape"_s << true;
    QTest::newRow("a click elsewhere in the window") << u"click"_s << true;
    QTest::newRow("its pane hides") << u"hide"_s << true;
    QTest::newRow("the window is minimised") << u"minimise"_s << true;
    QTest::newRow("the window moves") << u"move"_s << true;
    QTest::newRow("Tab to the next field") << u"tab"_s << true;
    QTest::newRow("a click in another window") << u"other window"_s << false;
    QTest::newRow("typing on in the edit") << u"type"_s << false;
}

void TestAutoDong::hidesTheUsualWays()
{
    QFETCH(QString, way);
    QFETCH(bool, hides);
    makePane();
    showWithRows();
    // Made for every way but shown only for "other window", so in the other cases it cannot take
    // the activation.
    QWidget other;
    other.setGeometry(800, 100, 200, 100);
    if (way == u"escape")
        QTest::keyClick(m_start, Qt::Key_Escape);
    else if (way == u"click")
        QTest::mouseClick(m_pane.get(), Qt::LeftButton, {}, QPoint(400, 30));
    else if (way == u"hide")
        m_pane->hide();
    else if (way == u"minimise")
        m_pane->showMinimized();
    else if (way == u"move")
        m_pane->move(m_pane->pos() + QPoint(40, 0));
    else if (way == u"tab") {
        // The offscreen platform activated the picker on showing it; a window system leaves the
        // pane active, the clerk in the edit.
        QApplication::setActiveWindow(m_pane.get());
        m_start->setFocus();
        QCOMPARE(QApplication::focusWidget(), m_start);
        // Still visible after the pane was activated and the edit focused, so the hiding that
        // follows comes from Tab alone.
        QVERIFY(m_picker->isVisible());
        QTest::keyClick(m_start, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_dest);
    } else if (way == u"other window") {
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(10, 10));
    } else if (way == u"type")
        QTest::keyClicks(m_start, u"12"_s);
    // Moving, minimising and focus changes may be reported only after the event loop has run,
    // hence the retry. Where the picker must stay, the check passes at once if it is visible.
    QTRY_COMPARE(m_picker->isVisible(), !hides);
    QVERIFY(m_picks.isEmpty());
    QVERIFY(m_pane->isVisible() || way == u"hide" || way == u"minimise");

    // Hidden, it lets the application's events be, and the next search shows it again.
    if (hides) {
        // Undoes the minimised state, and show() undoes the hidden one. For the other ways both
        // calls change nothing.
        m_pane->showNormal();
        m_pane->show();
        m_picker->SearchAddress(u"동"_s, 1032);
        m_picker->ShowUnder(m_start);
        QVERIFY(m_picker->isVisible());
        QCOMPARE(m_picker->Report()->GetRowCount(), 2);
    }
}

// The focus stays in the edit, and the picker takes these keys from it. The selection moves from
// none to 0, to 1, stays at 1, goes back to 0, stays at 0 and ends at 1, so neither end wraps
// round. Once the picker is hidden or the text is changed, Enter picks nothing.
void TestAutoDong::keysOfTheEditSteerIt()
{
    makePane();
    showWithRows();
    CReportControl* report = m_picker->Report();
    QCOMPARE(report->GetSelectedCount(), 0);
    QTest::keyClick(m_start, Qt::Key_Down);
    QCOMPARE(report->GetFirstSelectedRow(), 0);
    QTest::keyClick(m_start, Qt::Key_Down);
    QTest::keyClick(m_start, Qt::Key_Down); // stays on the last row
    QCOMPARE(report->GetFirstSelectedRow(), 1);
    QTest::keyClick(m_start, Qt::Key_Up);
    QCOMPARE(report->GetFirstSelectedRow(), 0);
    QTest::keyClick(m_start, Qt::Key_Up); // stays on the first row
    QCOMPARE(report->GetFirstSelectedRow(), 0);
    QTest::keyClick(m_start, Qt::Key_Down);

    // Typing on leaves the rows: Enter is the edit's again (the pane's new search).
    QTest::keyClicks(m_start, u"x"_s);
    QCOMPARE(report->GetSelectedCount(), 0);
    QTest::keyClick(m_start, Qt::Key_Return);
    QVERIFY(m_picks.isEmpty());

    QTest::keyClick(m_start, Qt::Key_Up); // from no selection: the last row
    QCOMPARE(report->GetFirstSelectedRow(), 1);
    QTest::keyClick(m_start, Qt::Key_Enter);
    QCOMPARE(m_picks.size(), 1);
    // The picked address is that of row 1, the row Up selected, and the requester is the number
    // given to the search in showWithRows().
    QCOMPARE(m_picks.front().address, u"부산 나래동"_s);
    QCOMPARE(m_picks.front().requester, 1032);
    QCOMPARE(report->GetSelectedCount(), 0);
    QVERIFY(!m_picker->isVisible());

    // Hidden, the picker leaves the edit's keys alone.
    QTest::keyClick(m_start, Qt::Key_Down);
    QTest::keyClick(m_start, Qt::Key_Return);
    QCOMPARE(report->GetSelectedCount(), 0);
    QCOMPARE(m_picks.size(), 1);
}

// All eight combinations of mode, number of rows and place of the keys. With three rows a Down
// that goes one too far picks the second name. With one row it has nowhere to go, so that case
// shows that the first row does get selected.
void TestAutoDong::firstDownSelectsTheFirstRow_data()
{
    QTest::addColumn<bool>("customer");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("listHasKeys");
    for (const bool customer : {false, true})
        for (const int rows : {1, 3})
            for (const bool listHasKeys : {false, true})
                QTest::addRow("%s, %d found, keys in the %s", customer ? "customers" : "addresses", rows,
                              listHasKeys ? "list" : "edit")
                    << customer << rows << listHasKeys;
}

void TestAutoDong::firstDownSelectsTheFirstRow()
{
    // Both pickers, the keys wherever they land: Down, Enter picks the first row, and the pane
    // then has the keys again, in the edit.
    QFETCH(bool, customer);
    QFETCH(int, rows);
    QFETCH(bool, listHasKeys);
    makePane(customer);
    QStringList picked;
    // makePane() connects only the address signal, so customer picks are taken here. Hiding inside
    // the slot is part of the case: the pane must have the keys again afterwards.
    connect(m_picker, &CAutoDong::PickedCustomer, this, [&](const CObjCustomer* c) {
        picked << c->m_strCustomerId;
        m_picker->hide(); // as the payment pane does
    });
    const QStringList names{u"가람동"_s, u"나래동"_s, u"다솜동"_s};
    if (customer) {
        // The fields are the customer number, the phone and the customer id, so the names stand in
        // the id, which is what the slot records.
        for (int i = 0; i < rows; ++i)
            m_picker->AddCustomerRow({100 + i, QString(), names[i]});
        m_picker->Populate();
    } else {
        QList<std::pair<QString, QString>> found;
        for (int i = 0; i < rows; ++i)
            found.append({u"부산 "_s + names[i], names[i]});
        m_server->setXml(items(found));
        m_picker->SearchAddress(u"동"_s, 1032);
    }
    m_pane->show();
    m_pane->activateWindow();
    // The pane must be active before the picker shows, or the later check that it has the
    // activation back would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(m_pane.get()));
    m_start->setFocus();
    m_picker->ShowUnder(m_start);
    QVERIFY(QTest::qWaitForWindowExposed(m_picker));
    // The picker leaves the keys with the edit, even where the window system activated it.
    QTRY_COMPARE(QApplication::activeWindow(), m_pane.get());
    QCOMPARE(QApplication::focusWidget(), m_start);
    if (listHasKeys) {
        // As when a click gave the list the focus: the list's cursor is on the first row.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(m_picker->Report(), &focusIn);
        QTest::keyClick(m_picker->Report(), Qt::Key_Down);
        QTest::keyClick(m_picker->Report(), Qt::Key_Return);
    } else {
        // These presses name no widget, unlike those above, so they depend on the picker having
        // left the activation and the focus where they were.
        PressKey(Qt::Key_Down);
        PressKey(Qt::Key_Return);
    }
    if (customer)
        QCOMPARE(picked, QStringList{names.front()});
    else
        QCOMPARE(m_picks.size(), 1);
    if (!customer)
        QCOMPARE(m_picks.front().dong, names.front());
    QVERIFY(!m_picker->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), m_pane.get());
    QCOMPARE(QApplication::focusWidget(), m_start);
}

// An unreachable service and one that stays silent give the same text. An answer that arrives but
// cannot be parsed has its own, and so does a proper answer without items.
void TestAutoDong::noticeInPlaceOfRows_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notice");
    const QString noAnswer = u"주소 검색 서비스가 응답하지 않습니다."_s;
    QTest::newRow("nothing found") << u"empty"_s << u"검색 결과가 없습니다."_s;
    QTest::newRow("service unreachable") << u"dead"_s << noAnswer;
    QTest::newRow("no answer in time") << u"silent"_s << noAnswer;
    QTest::newRow("answer not readable") << u"broken"_s << u"주소 검색 서비스의 응답을 읽을 수 없습니다."_s;
}

void TestAutoDong::noticeInPlaceOfRows()
{
    QFETCH(QString, answer);
    QFETCH(QString, notice);
    makePane();
    SetSettingValue(QString::fromLatin1(kGeoTimeoutKey), 300);
    if (answer == u"empty")
        m_server->setXml("<?xml version=\"1.0\"?><channel></channel>");
    else if (answer == u"dead")
        SetSettingValue(QString::fromLatin1(kGeoBaseUrlKey), GeoTestServer::deadBaseUrl());
    else if (answer == u"silent")
        m_server->setAnswer(GeoTestServer::Mode::Silent, {});
    else
        m_server->setXml("<channel><item>");
    m_pane->show();
    m_picker->SearchAddress(u"없는 주소"_s, 1032);
    m_picker->ShowUnder(m_start);
    QVERIFY(m_picker->isVisible());
    QCOMPARE(m_picker->Notice(), notice);
    // The notice takes the place of the grid: the picker is visible while its report is not.
    QVERIFY(!m_picker->Report()->isVisible());

    // It still hides the usual ways, and the next search with results shows the rows.
    QTest::keyClick(m_start, Qt::Key_Escape);
    QVERIFY(!m_picker->isVisible());
    // Needed after the dead address and harmless for the rest. The setXml() that follows also ends
    // the silent mode, as the row expected below shows.
    SetSettingValue(QString::fromLatin1(kGeoBaseUrlKey), m_server->baseUrl());
    m_server->setXml(items({{u"부산 가람동"_s, u"가람동"_s}}));
    m_picker->SearchAddress(u"가람"_s, 1032);
    m_picker->ShowUnder(m_start);
    QCOMPARE(m_picker->Notice(), QString());
    QVERIFY(m_picker->Report()->isVisible());
    QCOMPARE(m_picker->Report()->GetRowCount(), 1);
}

void TestAutoDong::placedUnderEditWithoutFocus()
{
    // The whole window, frame included, below each edit: the first showing, again under the other
    // edit, and again after the pane moved. Run under a window manager (QT_QPA_PLATFORM=xcb) the
    // frame is the manager's, which frames the picker a moment after it shows.
    makePane();
    m_server->setXml(items({{u"부산 가람동"_s, u"가람동"_s}}));
    m_pane->show();
    m_pane->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pane.get()));
    // Three rounds: under the first edit, under the second, and under the first again after the
    // pane has moved. Each ends with hide(), so every round is a new showing.
    for (const auto& [edit, movePane] : {std::pair{m_start, false}, {m_dest, false}, {m_start, true}}) {
        if (movePane) {
            const QPoint to = m_pane->pos() + QPoint(60, 40);
            m_pane->move(to);
            // A window manager may carry out the move later. Without this wait the expected place
            // could be worked out from the old position.
            QTRY_COMPARE(m_pane->pos(), to);
            m_pane->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_pane.get()));
        }
        edit->setFocus();
        m_picker->SearchAddress(u"가람"_s, 1032);
        m_picker->ShowUnder(edit);
        QVERIFY(QTest::qWaitForWindowExposed(m_picker));
        // The edit's lower left corner on the screen, plus 3 across and 7 down. With the pane at
        // 100, 100 the first edit gives 100 + 20 + 3 = 123 and 100 + 60 + 28 + 7 = 195, and the
        // second gives 123, 255.
        const QPoint expected = edit->mapToGlobal(QPoint(0, edit->height())) + QPoint(3, 7);
        QTRY_COMPARE(m_picker->frameGeometry().topLeft(), expected);
        // The 400 x 270 include the frame, so the inside shrinks by whatever frame the platform
        // adds. The grid is therefore compared with rect() and not with fixed numbers.
        QCOMPARE(m_picker->frameGeometry().size(), QSize(400, 270));
        QVERIFY(m_picker->frameGeometry().top() > edit->mapToGlobal(edit->rect().bottomLeft()).y());
        QCOMPARE(m_picker->Report()->geometry(), m_picker->rect());
        // The offscreen platform activates every window it shows: the picker gives it back.
        QTRY_COMPARE(QApplication::activeWindow(), m_pane.get());
        QCOMPARE(QApplication::focusWidget(), edit);
        m_picker->hide();
    }
}

void TestAutoDong::customerRows()
{
    makePane(true);
    QList<CObjCustomer> picked;
    // The customer is copied in the slot, so the checks below do not rely on the pointer after the
    // signal has returned.
    connect(m_picker, &CAutoDong::PickedCustomer, this, [&](const CObjCustomer* c) { picked << *c; });
    // The numbers and the ids are both out of order, so a sort by either would change the rows.
    // The customer without a phone must show an empty cell.
    m_picker->AddCustomerRow({103, u"010-3333-4444"_s, u"zeta"_s});
    m_picker->AddCustomerRow({101, u"010-1111-2222"_s, u"alpha"_s});
    m_picker->AddCustomerRow({102, QString(), u"mid"_s});
    m_picker->Populate();
    CReportControl* report = m_picker->Report();
    // No sort: the order of the search's result.
    QCOMPARE(ColumnTexts(report, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(ColumnTexts(report, 1), (QStringList{u"zeta"_s, u"alpha"_s, u"mid"_s}));
    QCOMPARE(ColumnTexts(report, 2), (QStringList{u"010-3333-4444"_s, u"010-1111-2222"_s, QString()}));

    m_pane->show();
    m_picker->ShowUnder(m_start);
    QVERIFY(QTest::qWaitForWindowExposed(m_picker));
    // Row 1 is the second customer added, number 101. This slot does not hide the picker, and the
    // selection must be cleared all the same.
    QTest::mouseClick(report->viewport(), Qt::LeftButton, {},
                      report->visualRect(report->model()->index(1, 1)).center());
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.front().m_nCustomerNo, 101);
    QCOMPARE(picked.front().m_strCustomerId, u"alpha"_s);
    QCOMPARE(picked.front().m_strPhone, u"010-1111-2222"_s);
    // Customer mode reports through PickedCustomer alone. The address signal, connected in
    // makePane(), must stay silent.
    QVERIFY(m_picks.isEmpty());
    QCOMPARE(report->GetSelectedCount(), 0);
}

QTEST_MAIN(TestAutoDong)
#include "tst_autodong.moc"
