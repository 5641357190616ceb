// The driver order pane against the reference database, with the geocoding service played by a
// small HTTP server on loopback: order entry (searches, picks, the call counter, the submit series
// and its failures), today's orders (filters, reloads, cancellation), and the pane in the main
// window (its least size, the picker on section switches and minimising).
#include "app/CKELDDlg.h"
#include "app/MainLayout.h"
#include "app/Sections.h"
#include "base/Settings.h"
#include "grid/ReportControl.h"
#include "login/CChildLogin.h"
#include "order/CChildOrder.h"
#include "order/CRecordOrder.h"
#include "order/OrderTemplate.h"
#include "search/GeoQuery.h"
#include "support/GeoTestServer.h"
#include "support/PaneFixture.h"
#include "ui/KitButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <set>

using namespace keld;
using namespace keld::order;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// The address the pane starts with; the form returns to it after a placed order and on the default
// location button.
const QString kShopAddress = u"부산광역시 부산진구 서면로 68"_s;
// Coordinates are millionths of a degree from 125 east and 33 north, as in the departure constants
// below: 4059200 is longitude 129.0592, and 2157700 is latitude 35.1577.
constexpr int kShopX = 4059200;
constexpr int kShopY = 2157700;
const QString kShopPhone = u"051-808-1234"_s; // the login's 0518081234, formatted

// Two answers of the stand-in service. The titles differ from what is typed, so the tests see
// that the service's text lands in the edit. Longitudes and latitudes in eighths are exact in
// binary, so their encodings are too.
const QByteArray kDepartureXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result>"
    "<item><title>부산광역시 부산진구 부전동 168-1</title><localName_3>부전동</localName_3>"
    "<lng>129.0625</lng><lat>35.1875</lat></item>"
    "<item><title>부산광역시 부산진구 전포동 200</title><localName_3>전포동</localName_3>"
    "<lng>129.125</lng><lat>35.25</lat></item></result>";
const QString kDepartureTitle = u"부산광역시 부산진구 부전동 168-1"_s; // 부전동 sorts first
constexpr int kDepartureX = 4062500;                                   // (129.0625 - 125) * 1e6
constexpr int kDepartureY = 2187500;                                   // (35.1875 - 33) * 1e6
// A single item, so picking the first row gives the same result whatever the sort order.
const QByteArray kDestinationXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result>"
    "<item><title>부산광역시 해운대구 우동 1408</title><localName_3>우동</localName_3>"
    "<lng>129.125</lng><lat>35.125</lat></item></result>";
const QString kDestinationTitle = u"부산광역시 해운대구 우동 1408"_s;

// Every call of the order procedure goes through a recorder first, which may also answer in its
// place: keld.test_script holds, per call number, 'refuse' (code -9 and a text), 'norow' (no row),
// 'nocode' (a row without a result code) or 'fail' (an error).
const QString kOrderSpy = uR"SQL(
ALTER FUNCTION public.xf_app_customer_orderset(integer, integer, text, text, text, integer, integer,
    integer, integer, text, integer, integer, integer) RENAME TO xf_real_orderset;
CREATE TABLE keld.test_calls (n serial, call_no integer, call_count integer);
CREATE TABLE keld.test_script (call_no integer PRIMARY KEY, action text NOT NULL);
CREATE FUNCTION public.xf_App_Customer_OrderSet(p_group integer, p_shop integer, p_phone text,
    p_departure text, p_destination text, p_x integer, p_y integer, p_call_no integer,
    p_call_count integer, p_memo text, p_transmission integer, p_driver_sex integer, p_option integer)
RETURNS TABLE (code integer, message text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = keld, public, pg_temp AS $f$
DECLARE
    what text;
BEGIN
    INSERT INTO keld.test_calls (call_no, call_count) VALUES (p_call_no, p_call_count);
    SELECT action INTO what FROM keld.test_script WHERE call_no = p_call_no;
    IF what = 'refuse' THEN
        RETURN QUERY SELECT -9, '두 번째 콜은 지금 받을 수 없습니다.'::text;
    ELSIF what = 'norow' THEN
        RETURN;
    ELSIF what = 'nocode' THEN
        RETURN QUERY SELECT NULL::integer, '결과 코드 없음'::text;
    ELSIF what = 'fail' THEN
        RAISE EXCEPTION 'call % fails on purpose', p_call_no;
    ELSE
        RETURN QUERY SELECT * FROM public.xf_real_orderset(p_group, p_shop, p_phone, p_departure,
            p_destination, p_x, p_y, p_call_no, p_call_count, p_memo, p_transmission, p_driver_sex, p_option);
    END IF;
END
$f$;
GRANT EXECUTE ON FUNCTION public.xf_App_Customer_OrderSet(integer, integer, text, text, text, integer,
    integer, integer, integer, text, integer, integer, integer) TO "Narev";
)SQL"_s;

} // namespace

class TestChildOrder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row, with cleanup() after it, so no row sees
    // the pane or the server of another.
    void init();
    void cleanup();

    // order entry
    void startsWithShopDefaults();
    void threeCallsPlaceThreeOrdersAndRefreshThrice();
    void unplacedCallStopsSeriesAndKeepsForm_data();
    void unplacedCallStopsSeriesAndKeepsForm();
    void unreachableDatabaseSendsNothing();
    void editsTakeWhatTheServerKeeps();
    void typedDepartureKeepsPickedCoordinates();
    void defaultLocationRestoresDeparture();
    void callCounterStaysWithinOneToTen();
    void enterSearchesOnlyInAddressEdits();
    void refreshTimerFires();
    void refreshWaitsForAddressSearch();

    // today's orders
    void stateFilters_data();
    void stateFilters();
    void cancelWithoutSelectionSaysSo();
    void cancelAsksFirst_data();
    void cancelAsksFirst();
    void cancelRefusedShowsServerTextAndReloads();
    void cancelledOrderIsToldWithoutAsking();
    void cancelWithoutAnswerRowSaysUnknown();
    void historyButtonShowsHistorySection();
    void listFollowsPaneSize();

    // in the main window
    void leastWindowShowsTheWholeForm();
    void pickerGoesWithThePane_data();
    void pickerGoesWithThePane();

private:
    QLineEdit* edit(int id) const { return Control<QLineEdit>(m_pane, id); }
    void click(int id) const { QTest::mouseClick(Control<QAbstractButton>(m_pane, id), Qt::LeftButton); }
    void enter(int id) const { QTest::keyClick(edit(id), Qt::Key_Return); }
    // Searches in the edit and picks the picker's first row.
    void searchAndPick(int id, const QString& typed, const QByteArray& answer);
    QList<QStringList>
    newOrders() const; // call_no, call_count, departure, destination, x, y, memo, phone, ...
    int orderCalls() const;
    QString sentCalls() const; // call numbers the procedure recorded, in order: "1,2"
    QList<int> shownStates() const;
    QString storedStates() const; // the state of every order in the database, by order number
    int reloadsSince(const QSignalSpy& resets) const { return int(resets.size()) / 2; }

    // Owns the recorder and the host that the raw pointers below refer to, so those are valid only
    // between init() and cleanup().
    std::unique_ptr<PaneFixture> m_fixture;
    MessageRecorder* m_messages = nullptr; // the fixture's
    TestHost* m_host = nullptr;            // the fixture's
    std::unique_ptr<GeoTestServer> m_geo;
    CChildOrder* m_pane = nullptr;
    // Highest order number before the test began; larger numbers are orders the test placed.
    int m_nLastOrder = 0;
};

void TestChildOrder::init()
{
    m_fixture = std::make_unique<PaneFixture>();
    m_messages = &m_fixture->messages;
    m_host = &m_fixture->host;
    m_geo = std::make_unique<GeoTestServer>();
    // Each test has a new server, so the address is written again before the pane can search.
    SetSettingValue(QString::fromLatin1(kGeoBaseUrlKey), m_geo->baseUrl());
    // Read before anything is submitted. An empty table would give NULL, which coalesce turns into
    // 0.
    m_nLastOrder = RefDb::Psql(u"SELECT coalesce(max(order_no), 0) FROM keld.orders"_s).toInt();

    m_pane = new CChildOrder(m_host);
    m_pane->setGeometry(2, 2, 1096, 546);
    QVERIFY(m_fixture->Show());
}

// The pane is not deleted here, only forgotten, before the fixture goes. The server goes last, so
// no pane outlives the service it asks.
void TestChildOrder::cleanup()
{
    m_pane = nullptr;
    m_fixture.reset();
    m_geo.reset();
}

// The search is finished when the Return key click comes back, so the picker can be checked
// without waiting. A failed check here leaves only this helper: the test is marked as failed, but
// its caller carries on.
void TestChildOrder::searchAndPick(int id, const QString& typed, const QByteArray& answer)
{
    // The answer must be in place before Enter, which sends the request at once.
    m_geo->setXml(answer);
    edit(id)->setFocus();
    edit(id)->setText(typed);
    enter(id);
    CReportControl* picker = m_pane->m_wndPicker.Report();
    QVERIFY(m_pane->m_wndPicker.isVisible());
    QVERIFY(picker->GetRowCount() > 0);
    // The picker shows without taking the focus (the offscreen platform activates every window it
    // shows; real window systems honour that).
    if (QGuiApplication::platformName() != u"offscreen")
        QVERIFY(edit(id)->hasFocus());
    // Item views take mouse events on their viewport, and visualRect() is in viewport coordinates,
    // so the click must be sent there and not to the report itself.
    QTest::mouseClick(picker->viewport(), Qt::LeftButton, {},
                      picker->visualRect(picker->model()->index(0, 2)).center());
    QVERIFY(!m_pane->m_wndPicker.isVisible());
}

QList<QStringList> TestChildOrder::newOrders() const
{
    const QString rows = RefDb::Psql(
        u"SELECT call_no, call_count, departure, destination, pos_x, pos_y, memo, phone, transmission, "
        "driver_sex, option_code, state FROM keld.orders WHERE order_no > %1 ORDER BY order_no"_s.arg(
            m_nLastOrder));
    // Empty lines are skipped, so no orders gives an empty list. Empty fields within a line are
    // kept, so the column numbers hold even when the destination is empty. A text with a bar or a
    // line break in it would shift them.
    QList<QStringList> out;
    for (const QString& line : rows.split(u'\n', Qt::SkipEmptyParts))
        out << line.split(u'|');
    return out;
}

// The table it counts exists only once kOrderSpy has been run in the test; the same holds for
// sentCalls().
int TestChildOrder::orderCalls() const
{
    return RefDb::Psql(u"SELECT count(*) FROM keld.test_calls"_s).toInt();
}

QString TestChildOrder::sentCalls() const
{
    // Ordered by the serial n, the order of arrival, so calls sent out of turn would show. A call
    // that raised an error has no row here.
    return RefDb::Psql(u"SELECT string_agg(call_no::text, ',' ORDER BY n) FROM keld.test_calls"_s);
}

QString TestChildOrder::storedStates() const
{
    return RefDb::Psql(u"SELECT string_agg(state::text, ',' ORDER BY order_no) FROM keld.orders"_s);
}

QList<int> TestChildOrder::shownStates() const
{
    QList<int> states;
    // The cast relies on every record of this report being a CRecordOrder.
    for (int r = 0; r < m_pane->m_wndReport->GetRowCount(); ++r)
        states << static_cast<CRecordOrder*>(m_pane->m_wndReport->GetRecordAt(r))->m_nState;
    return states;
}

void TestChildOrder::startsWithShopDefaults()
{
    QCOMPARE(edit(kEditStart)->text(), kShopAddress);
    QCOMPARE(edit(kEditDest)->text(), QString());
    QCOMPARE(edit(kEditPhone)->text(), kShopPhone);
    QCOMPARE(edit(kEditCalls)->text(), u"1"_s);
    QVERIFY(edit(kEditCalls)->isReadOnly());
    QCOMPARE(m_pane->m_nStartX, kShopX);
    QCOMPARE(m_pane->m_nStartY, kShopY);
    for (int id : {kChkReceived, kChkDispatched, kChkDone, kChkCancelled})
        QVERIFY(Control<QCheckBox>(m_pane, id)->isChecked());
    QVERIFY(Control<QRadioButton>(m_pane, kRadioAuto)->isChecked());
    QVERIFY(Control<QRadioButton>(m_pane, kRadioAnySex)->isChecked());
    QVERIFY(!m_pane->m_wndPicker.isVisible());
    // An image that was not loaded has size 0 x 0, so the sizes also show that the pictures are
    // there.
    QCOMPARE(m_pane->m_btnSubmit->Image().size(), QSize(48, 48));
    QCOMPARE(m_pane->m_btnSearch->Image().size(), QSize(48, 48));
    QCOMPARE(m_pane->m_btnFindStart->Image().size(), QSize(40, 40));
    QVERIFY(m_pane->m_btnSearch->FlatStyle() && m_pane->m_btnFindDest->FlatStyle() &&
            !m_pane->m_btnSubmit->FlatStyle());
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), 0); // set up empty; the main window reloads it
    // The position in the list is the column number; column 0 has no caption.
    const QStringList captions{{},          u"접수일자"_s, u"오더상태"_s, u"금액"_s,    u"출발지"_s,
                               u"도착지"_s, u"기사번호"_s, u"접수일시"_s, u"종료일시"_s};
    for (int c = 0; c < captions.size(); ++c)
        QCOMPARE(m_pane->m_wndReport->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
}

// Follows one order from the address search to the last reload: two picks, a memo, three calls and
// both options set away from their defaults, so that every value in the stored rows can be told
// from what an untouched form would send.
void TestChildOrder::threeCallsPlaceThreeOrdersAndRefreshThrice()
{
    if (UnderWine())
        QSKIP("the picker sorts in Korean, which Wine's CompareStringEx does not order as Windows does");
    // Installed here only to count the calls that reach the procedure; with no script rows each
    // one goes on to the real one.
    RefDb::Psql(kOrderSpy);
    searchAndPick(kEditStart, u"서면"_s, kDepartureXml);
    QCOMPARE(edit(kEditStart)->text(), kDepartureTitle);
    QCOMPARE(m_pane->m_nStartX, kDepartureX);
    QCOMPARE(m_pane->m_nStartY, kDepartureY);
    QCOMPARE(m_host->focusWidget(), edit(kEditDest));
    // The typed text is sent as UTF-8 with lower-case percent codes: ec 84 9c is 서 and eb a9 b4 is
    // 면.
    QVERIFY(m_geo->requestLines().last().contains("q=%ec%84%9c%eb%a9%b4"));

    searchAndPick(kEditDest, u"해운대"_s, kDestinationXml);
    QCOMPARE(edit(kEditDest)->text(), kDestinationTitle);
    QCOMPARE(m_host->focusWidget(), edit(kEditMemo));
    QCOMPARE(m_pane->m_nStartX, kDepartureX); // the destination's coordinates are not kept
    QCOMPARE(m_pane->m_nStartY, kDepartureY);

    // The apostrophe would end a quoted SQL text early if it were passed on as it is; the check of
    // o[6] shows that it arrives whole.
    edit(kEditMemo)->insert(u"O'Neil 씨, 1층 (뒷문)"_s); // keyClicks types ASCII only
    click(kBtnPlus);
    click(kBtnPlus);
    QCOMPARE(edit(kEditCalls)->text(), u"3"_s);
    QTest::mouseClick(Control<QRadioButton>(m_pane, kRadioManual), Qt::LeftButton);
    QTest::mouseClick(Control<QRadioButton>(m_pane, kRadioFemale), Qt::LeftButton);

    // Attached after the picks and before the submit, so it counts the resets of this order's
    // series alone.
    QSignalSpy resets(m_pane->m_wndReport->model(), &QAbstractItemModel::modelReset);
    click(kBtnSubmit);
    // One message for the whole series, not one per call.
    QCOMPARE(m_messages->texts(), QStringList{u"접수 되었습니다. 잠시만 기다려 주세요."_s});
    QCOMPARE(m_messages->messages().first().icon, MessageIcon::Information);

    const QList<QStringList> orders = newOrders();
    QCOMPARE(orders.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QStringList& o = orders[i];
        QCOMPARE(o[0], QString::number(i + 1)); // call number
        QCOMPARE(o[1], u"3"_s);                 // calls of the order
        QCOMPARE(o[2], kDepartureTitle);
        QCOMPARE(o[3], kDestinationTitle);
        QCOMPARE(o[4], QString::number(kDepartureX));
        QCOMPARE(o[5], QString::number(kDepartureY));
        QCOMPARE(o[6], u"O'Neil 씨, 1층 (뒷문)"_s);
        QCOMPARE(o[7], kShopPhone);
        QCOMPARE(o[8], u"1"_s);  // manual
        QCOMPARE(o[9], u"2"_s);  // female
        QCOMPARE(o[10], u"0"_s); // the constant last argument
    }
    // Three orders from exactly three procedure calls: nothing was sent twice.
    QCOMPARE(orderCalls(), 3);

    // The form is back at the shop's defaults.
    QCOMPARE(edit(kEditStart)->text(), kShopAddress);
    QCOMPARE(edit(kEditDest)->text(), QString());
    QCOMPARE(edit(kEditMemo)->text(), QString());
    QCOMPARE(edit(kEditPhone)->text(), kShopPhone);
    QCOMPARE(edit(kEditCalls)->text(), u"1"_s);
    QCOMPARE(m_pane->m_nStartX, kShopX);
    QCOMPARE(m_pane->m_nStartY, kShopY);
    QVERIFY(Control<QRadioButton>(m_pane, kRadioAuto)->isChecked());
    QVERIFY(Control<QRadioButton>(m_pane, kRadioAnySex)->isChecked());

    // One reload per call: 1 s after the submit, then 3 s after each reload.
    QCOMPARE(m_pane->m_nRefreshLeft, 3);
    QVERIFY(m_pane->RefreshTimer().isActive());
    QCOMPARE(m_pane->RefreshTimer().interval(), 1000);
    QCOMPARE(reloadsSince(resets), 0);
    for (int tick = 1; tick <= 3; ++tick) {
        // Called directly, so the test does not sit through 1 + 3 + 3 seconds; refreshTimerFires()
        // lets the real timer run.
        m_pane->OnTimer(CChildOrder::kRefreshTimerId);
        QCOMPARE(reloadsSince(resets), tick);
        QCOMPARE(m_pane->RefreshTimer().isActive(), tick < 3);
        if (tick < 3)
            QCOMPARE(m_pane->RefreshTimer().interval(), 3000);
    }
    m_pane->OnTimer(CChildOrder::kRefreshTimerId + 1); // another timer: nothing
    QCOMPARE(reloadsSince(resets), 3);
    QVERIFY(m_pane->m_wndReport->GetRowCount() >= 3);
    // The newest order is in the first row, and the third call has the third number after
    // m_nLastOrder.
    QCOMPARE(static_cast<CRecordOrder*>(m_pane->m_wndReport->GetRecordAt(0))->m_nOrderNo, m_nLastOrder + 3);
}

void TestChildOrder::unplacedCallStopsSeriesAndKeepsForm_data()
{
    // The second of three calls is not placed: refused by the server, failed (its diagnostics come
    // first), or answered without a row or without a result code (its outcome is unknown).
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("diagnosed");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>(
        "recorded"); // calls the procedure recorded (a failed one rolls its record back)
    // The 2 at its start is the number of the call in question, so the text fits only while the
    // script acts on the second call.
    const QString unknown =
        u"2번째 콜의 접수 결과를 알 수 없습니다. 오더 목록에서 접수 여부를 확인해 주세요."_s;
    // The text shown is the one the spy returns with code -9, unchanged.
    QTest::newRow("refused") << u"refuse"_s << false << u"두 번째 콜은 지금 받을 수 없습니다."_s << u"1,2"_s;
    QTest::newRow("failed") << u"fail"_s << true << unknown << u"1"_s;
    QTest::newRow("no row") << u"norow"_s << false << unknown << u"1,2"_s;
    QTest::newRow("no result code") << u"nocode"_s << false << unknown << u"1,2"_s;
}

void TestChildOrder::unplacedCallStopsSeriesAndKeepsForm()
{
    QFETCH(QString, action);
    QFETCH(bool, diagnosed);
    QFETCH(QString, told);
    QFETCH(QString, recorded);
    // Installing the spy renames the real procedure, so every row needs a database in which that
    // has not been done yet: a second rename would find the name taken. The script row makes call
    // 2 alone misbehave.
    RefDb::Psql(kOrderSpy + u"INSERT INTO keld.test_script VALUES (2, '%1');"_s.arg(action));
    edit(kEditDest)->setText(u"도착지 그대로"_s);
    edit(kEditMemo)->setText(u"메모 그대로"_s);
    click(kBtnPlus);
    click(kBtnPlus);
    click(kBtnSubmit);

    const QList<Message> shown = m_messages->messages();
    // A failed call shows its diagnostics first and the outcome last. How many diagnostics there
    // are is left open, so later checks use first() and last().
    QVERIFY(diagnosed ? shown.size() >= 2 : shown.size() == 1);
    if (diagnosed) {
        QCOMPARE(shown.first().caption, u"진단 정보"_s);
        QVERIFY(shown.first().text.contains(u"call 2 fails on purpose"_s));
    }
    QCOMPARE(shown.last().text, told);
    QCOMPARE(shown.last().caption, ProgramName());
    QCOMPARE(shown.last().icon, MessageIcon::Warning);
    const QList<QStringList> orders = newOrders();
    QCOMPARE(orders.size(), 1); // the first stays placed
    QCOMPARE(orders[0][0], u"1"_s);
    QCOMPARE(sentCalls(), recorded); // the third is not sent
    QCOMPARE(edit(kEditDest)->text(), u"도착지 그대로"_s);
    QCOMPARE(edit(kEditMemo)->text(), u"메모 그대로"_s);
    QCOMPARE(edit(kEditCalls)->text(), u"3"_s);
    // No reload series starts, even though the first call was placed.
    QVERIFY(!m_pane->RefreshTimer().isActive());

    // A second press sends the whole order again, from call 1.
    RefDb::Psql(u"DELETE FROM keld.test_script; TRUNCATE keld.test_calls;"_s);
    // Cleared so that texts() holds only what the second press shows. The script row is gone too,
    // so call 2 now reaches the real procedure.
    m_messages->clear();
    click(kBtnSubmit);
    QCOMPARE(m_messages->texts(), QStringList{u"접수 되었습니다. 잠시만 기다려 주세요."_s});
    // Call 1 is among them again: nothing is carried over from the stopped series.
    QCOMPARE(sentCalls(), u"1,2,3"_s);
}

void TestChildOrder::unreachableDatabaseSendsNothing()
{
    // Only the port is changed, to one where no database answers, so the submit fails at
    // connecting and no procedure is reached.
    SetSettingValue(u"DB_CONNECTION"_s,
                    RefDb::ConnectionString().replace(QRegularExpression(u"PORT=\\d+"_s), u"PORT=1"_s));
    edit(kEditMemo)->setText(u"보내지 않음"_s);
    click(kBtnSubmit);
    // Just the diagnostics, without the warning about an unknown outcome that a call failing on
    // the server brings: here nothing was sent, so there is nothing to look up in the list.
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(m_messages->messages().first().caption, u"진단 정보"_s);
    QCOMPARE(edit(kEditMemo)->text(), u"보내지 않음"_s);
    QVERIFY(!m_pane->RefreshTimer().isActive());
    RefDb::UseInSettings();
    QCOMPARE(newOrders().size(), 0);
}

void TestChildOrder::editsTakeWhatTheServerKeeps()
{
    // Typed beyond their limits, the edits keep as much as the server stores, so the order goes
    // through whole: no text reaches the cut of the call text or is refused for its length.
    const QString phone = u"+82 (10) 1234-5678"_s + QString(u" ."_s).repeated(40);
    // This letter takes three bytes in UTF-8 and the x below takes one, yet both edits keep 1023,
    // so the limit counts characters and not bytes.
    edit(kEditStart)->setText(QString(2000, u'가'));
    edit(kEditDest)->setText(QString(2000, u'x'));
    // 98 characters, 18 of the number and 80 of filling, of which the first 32 stay.
    edit(kEditPhone)->setText(phone);
    edit(kEditMemo)->setText(QString(2000, u'm'));
    // Read before the submit, because a placed order puts the form back to its defaults.
    const QStringList typed{edit(kEditStart)->text(), edit(kEditDest)->text(), edit(kEditMemo)->text(),
                            edit(kEditPhone)->text()};
    click(kBtnSubmit);
    QCOMPARE(m_messages->texts(), QStringList{u"접수 되었습니다. 잠시만 기다려 주세요."_s});
    const QList<QStringList> orders = newOrders();
    QCOMPARE(orders.size(), 1);
    // The extra parentheses keep the commas inside the braces from being taken as further macro
    // arguments.
    QCOMPARE((QStringList{orders[0][2], orders[0][3], orders[0][6], orders[0][7]}), typed);
    // Fixed lengths as well, since comparing the stored texts with the edits would also pass if
    // both were cut shorter.
    QCOMPARE((QList<qsizetype>{typed[0].size(), typed[1].size(), typed[2].size(), typed[3].size()}),
             (QList<qsizetype>{1023, 1023, 1023, 32}));
}

void TestChildOrder::typedDepartureKeepsPickedCoordinates()
{
    if (UnderWine())
        QSKIP("the picker sorts in Korean, which Wine's CompareStringEx does not order as Windows does");
    searchAndPick(kEditStart, u"서면"_s, kDepartureXml);
    // Changing the text leaves the coordinates of the pick alone. The order then carries the
    // clerk's own words with x 4062500 from the pick, not the shop's 4059200.
    edit(kEditStart)->setText(u"서면시장 앞 (손님이 직접 적음)"_s);
    click(kBtnSubmit);
    const QList<QStringList> orders = newOrders();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders[0][2], u"서면시장 앞 (손님이 직접 적음)"_s);
    QCOMPARE(orders[0][4], QString::number(kDepartureX));
    QCOMPARE(orders[0][5], QString::number(kDepartureY));
    QCOMPARE(orders[0][3], QString()); // an empty destination is sent as an empty text
}

void TestChildOrder::defaultLocationRestoresDeparture()
{
    // Needs no skip under Wine: whichever row the sort puts first, the shop's values must replace
    // it.
    searchAndPick(kEditStart, u"서면"_s, kDepartureXml);
    edit(kEditMemo)->setText(u"그대로"_s);
    click(kBtnDefault);
    QCOMPARE(edit(kEditStart)->text(), kShopAddress);
    QCOMPARE(m_pane->m_nStartX, kShopX);
    QCOMPARE(m_pane->m_nStartY, kShopY);
    QCOMPARE(edit(kEditMemo)->text(), u"그대로"_s);
}

void TestChildOrder::callCounterStaysWithinOneToTen()
{
    click(kBtnMinus);
    QCOMPARE(edit(kEditCalls)->text(), u"1"_s);
    // Twelve presses from 1 would reach 13; the counter stops at 10.
    for (int i = 0; i < 12; ++i)
        click(kBtnPlus);
    QCOMPARE(edit(kEditCalls)->text(), u"10"_s);
    // The number behind the edit stops as well, not just the text shown.
    QCOMPARE(m_pane->m_nCalls, 10);
    click(kBtnMinus);
    QCOMPARE(edit(kEditCalls)->text(), u"9"_s);
    // The count cannot be typed.
    edit(kEditCalls)->setFocus();
    QTest::keyClicks(edit(kEditCalls), u"5"_s);
    QCOMPARE(edit(kEditCalls)->text(), u"9"_s);
}

void TestChildOrder::enterSearchesOnlyInAddressEdits()
{
    m_geo->setXml(kDepartureXml);
    // An address edit that is empty starts no search either, so this Enter must stay as quiet as
    // those in the phone and memo edits.
    edit(kEditStart)->clear();
    edit(kEditStart)->setFocus();
    enter(kEditStart);
    edit(kEditPhone)->setFocus();
    enter(kEditPhone);
    edit(kEditMemo)->setText(u"서면"_s);
    edit(kEditMemo)->setFocus();
    enter(kEditMemo);
    QTest::keyClick(edit(kEditMemo), Qt::Key_Escape);
    // Checked at the server, so a request that brought no picker would be noticed too.
    QVERIFY(m_geo->requestLines().isEmpty());
    QVERIFY(!m_pane->m_wndPicker.isVisible());
    QVERIFY(m_pane->isVisible());
    QVERIFY(m_messages->messages().isEmpty());
    QVERIFY(m_host->shown.isEmpty());

    // The search button does what Enter does, also for the destination.
    edit(kEditDest)->setText(u"해운대"_s);
    click(kBtnFindDest);
    QCOMPARE(m_geo->requestLines().size(), 1);
    QVERIFY(m_pane->m_wndPicker.isVisible());
    // The picker notes the edit its pick belongs to, not the button that was clicked.
    QCOMPARE(m_pane->m_wndPicker.m_nRequester, int(kEditDest));
}

void TestChildOrder::refreshTimerFires()
{
    QSignalSpy resets(m_pane->m_wndReport->model(), &QAbstractItemModel::modelReset);
    click(kBtnSubmit);
    QCOMPARE(m_messages->texts(), QStringList{u"접수 되었습니다. 잠시만 기다려 주세요."_s});
    // Waiting here runs the event loop, so the real timer can fire 1 second after the submit; the
    // 10 seconds leave room for a slow database.
    QTRY_COMPARE_WITH_TIMEOUT(reloadsSince(resets), 1, 10000);
    QVERIFY(!m_pane->RefreshTimer().isActive()); // one call, one reload
    QCOMPARE(m_pane->m_wndReport->GetRowCount() > 0, true);
}

void TestChildOrder::refreshWaitsForAddressSearch()
{
    // Timer 1000 fires while the address search waits for the geocoding service: the pane does
    // not start a database call inside that wait; the reload runs once the search has ended, and
    // the series goes on from there.
    m_pane->m_nRefreshLeft = 1;
    QSignalSpy resets(m_pane->m_wndReport->model(), &QAbstractItemModel::modelReset);
    // Starts at -1, so a hook that was never run cannot pass for one that saw no reload.
    int reloadsInsideTheWait = -1;
    // The hook holds references to locals of this function, so no request may reach the server
    // after the function has ended.
    m_geo->setOnRequest([&] {
        m_pane->OnTimer(CChildOrder::kRefreshTimerId); // as the timer does, inside the wait
        reloadsInsideTheWait = reloadsSince(resets);
    });
    m_geo->setXml(kDepartureXml);
    edit(kEditStart)->setFocus();
    edit(kEditStart)->setText(u"서면"_s);
    enter(kEditStart);
    QCOMPARE(reloadsInsideTheWait, 0);
    QVERIFY(m_pane->m_wndPicker.isVisible());
    QCOMPARE(m_pane->m_wndPicker.Report()->GetRowCount(), 2);
    // The held-back reload needs the event loop to come round again, so it is waited for and not
    // expected at once.
    QTRY_COMPARE(reloadsSince(resets), 1);
    QCOMPARE(m_pane->m_nRefreshLeft, 0);
    QVERIFY(!m_pane->RefreshTimer().isActive());
    QVERIFY(m_messages->messages().isEmpty());
}

// The filter is a sum of bits: received is 1 + 2 + 4 = 7 for states 0 to 2, dispatched 8 + 16 + 32
// = 56 for 3 to 5, completed 64 for 6, and cancelled 128 for both 7 and 8. Received with cancelled
// is thus 7 + 128 = 135. The expected states also need the reference data to hold an order of
// today in each of them.
void TestChildOrder::stateFilters_data()
{
    QTest::addColumn<QList<int>>("boxes"); // 1029, 1030, 1031, 1038
    QTest::addColumn<int>("filter");
    QTest::addColumn<QList<int>>("states");
    QTest::newRow("all four, 255") << QList<int>{1, 1, 1, 1} << 255 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("none, 0") << QList<int>{0, 0, 0, 0} << 0 << QList<int>{};
    QTest::newRow("received and cancelled, 135")
        << QList<int>{1, 0, 0, 1} << 135 << QList<int>{0, 1, 2, 7, 8};
    QTest::newRow("dispatched alone, 56") << QList<int>{0, 1, 0, 0} << 56 << QList<int>{3, 4, 5};
    QTest::newRow("completed alone, 64") << QList<int>{0, 0, 1, 0} << 64 << QList<int>{6};
}

void TestChildOrder::stateFilters()
{
    QFETCH(QList<int>, boxes);
    QFETCH(int, filter);
    QFETCH(QList<int>, states);
    // Must stay in the order of the values in the boxes column.
    const int ids[] = {kChkReceived, kChkDispatched, kChkDone, kChkCancelled};
    for (int i = 0; i < 4; ++i)
        Control<QCheckBox>(m_pane, ids[i])->setChecked(boxes[i]);
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), 0); // ticking alone does not reload
    click(kBtnSearch);
    QVERIFY(m_messages->messages().isEmpty());
    // The expected number is asked of the table itself, with the filter, the shop and the day
    // spelt out, so it does not depend on the procedure behind the list. The end of the day is
    // excluded, so an order at midnight belongs to one day only.
    const int expected = RefDb::Psql(u"SELECT count(*) FROM keld.orders WHERE partner_id = 1001 "
                                     "AND ordered_at >= current_date AND ordered_at < current_date + 1 "
                                     "AND (%1 & keld.state_bit(state)) <> 0"_s.arg(filter))
                             .toInt();
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), expected);
    const QList<int> shown = shownStates();
    // Compared as sets, because a state may occur in several orders and the sorting is of no
    // interest here.
    QCOMPARE(std::set<int>(shown.begin(), shown.end()), std::set<int>(states.begin(), states.end()));
}

void TestChildOrder::cancelWithoutSelectionSaysSo()
{
    m_pane->OnSearch();
    QVERIFY(m_pane->m_wndReport->GetRowCount() > 0);
    const QString before = storedStates();
    QSignalSpy resets(m_pane->m_wndReport->model(), &QAbstractItemModel::modelReset);
    m_messages->queueAnswer(MessageAnswer::Yes); // there must be no question to take it
    click(kBtnCancelOrder);
    QCOMPARE(m_messages->texts(), QStringList{u"취소할 오더를 선택해 주세요."_s});
    QCOMPARE(m_messages->messages().first().buttons, MessageButtons::Ok);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(storedStates(), before);
}

void TestChildOrder::cancelAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes cancels and reloads") << true;
    QTest::newRow("no changes nothing") << false;
}

void TestChildOrder::cancelAsksFirst()
{
    QFETCH(bool, yes);
    m_pane->OnSearch();
    const QList<int> states = shownStates();
    // Looks for state 0, which may still be cancelled. With none in the list indexOf() gives -1,
    // which the next check stops before it is used as a row.
    const int row = int(states.indexOf(0));
    QVERIFY(row >= 0);
    // Noted before the click, because a reload fills the list anew and neither the record nor its
    // row number can be relied on after it.
    const int orderNo = static_cast<CRecordOrder*>(m_pane->m_wndReport->GetRecordAt(row))->m_nOrderNo;
    m_pane->m_wndReport->SelectRow(row);
    QSignalSpy resets(m_pane->m_wndReport->model(), &QAbstractItemModel::modelReset);
    m_messages->queueAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
    click(kBtnCancelOrder);

    // One question, and nothing more: a done cancellation shows no message.
    QCOMPARE(m_messages->texts(), QStringList{u"선택한 오더를 취소하시겠습니까?"_s});
    const Message& asked = m_messages->messages().first();
    QCOMPARE(asked.buttons, MessageButtons::YesNo);
    QCOMPARE(asked.icon, MessageIcon::Question);
    QCOMPARE(asked.caption, ProgramName());
    // Read from the table, so it shows what was stored and not merely what the list displays.
    QCOMPARE(RefDb::Psql(u"SELECT state FROM keld.orders WHERE order_no = %1"_s.arg(orderNo)),
             yes ? u"7"_s : u"0"_s);
    QCOMPARE(reloadsSince(resets), yes ? 1 : 0);
    if (!yes) {
        QCOMPARE(m_pane->m_wndReport->GetFirstSelectedRow(), row); // the clerk's choice stays
        return;
    }
    // The order is found by its number, since its row may have changed with the reload. Column 2
    // is the state column.
    for (int r = 0; r < m_pane->m_wndReport->GetRowCount(); ++r) {
        const auto* record = static_cast<CRecordOrder*>(m_pane->m_wndReport->GetRecordAt(r));
        if (record->m_nOrderNo == orderNo)
            QCOMPARE(m_pane->m_wndReport->model()->index(r, 2).data().toString(), u"취소"_s);
    }
}

// Picks an order in state 3, already dispatched, which the server will not cancel. The list is
// reloaded all the same, since a refusal can mean that the state shown was out of date.
void TestChildOrder::cancelRefusedShowsServerTextAndReloads()
{
    m_pane->OnSearch();
    const int row = int(shownStates().indexOf(3));
    QVERIFY(row >= 0);
    m_pane->m_wndReport->SelectRow(row);
    QSignalSpy resets(m_pane->m_wndReport->model(), &QAbstractItemModel::modelReset);
    m_messages->queueAnswer(MessageAnswer::Yes);
    click(kBtnCancelOrder);
    QCOMPARE(m_messages->texts(),
             (QStringList{u"선택한 오더를 취소하시겠습니까?"_s,
                          u"배차된 오더는 취소할 수 없습니다. 상황실로 연락해 주세요."_s}));
    QCOMPARE(reloadsSince(resets), 1);
}

void TestChildOrder::cancelledOrderIsToldWithoutAsking()
{
    m_pane->OnSearch();
    const int row = int(shownStates().indexOf(7));
    QVERIFY(row >= 0);
    m_pane->m_wndReport->SelectRow(row);
    const QString before = storedStates();
    QSignalSpy resets(m_pane->m_wndReport->model(), &QAbstractItemModel::modelReset);
    m_messages->queueAnswer(MessageAnswer::Yes); // there must be no question to take it
    click(kBtnCancelOrder);
    QCOMPARE(m_messages->texts(), QStringList{u"이미 취소된 오더입니다."_s});
    QCOMPARE(m_messages->messages().first().buttons, MessageButtons::Ok);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(m_pane->m_wndReport->GetFirstSelectedRow(), row);
    QCOMPARE(storedStates(), before);
}

void TestChildOrder::cancelWithoutAnswerRowSaysUnknown()
{
    // The condition is false, so the answer has the right columns but no row. Replacing a function
    // in PostgreSQL keeps its owner and its grants, so the program may still call it.
    RefDb::Psql(u"CREATE OR REPLACE FUNCTION public.xf_OrderDel_PartnerWeb(p_group integer, p_shop integer, "
                "p_order integer) RETURNS TABLE (code integer, message text) LANGUAGE sql AS "
                "$f$ SELECT 1, ''::text WHERE false $f$;"_s);
    m_pane->OnSearch();
    // Any order will do, as the replaced function gives no row whatever it is asked.
    m_pane->m_wndReport->SelectRow(0);
    QSignalSpy resets(m_pane->m_wndReport->model(), &QAbstractItemModel::modelReset);
    m_messages->queueAnswer(MessageAnswer::Yes);
    click(kBtnCancelOrder);
    // value(1) gives an empty text when there is no second message, so the comparison fails
    // cleanly instead of reading past the end.
    QCOMPARE(m_messages->texts().value(1),
             u"오더 취소 결과를 알 수 없습니다. 오더 목록에서 오더 상태를 확인해 주세요."_s);
    QCOMPARE(reloadsSince(resets), 1);
}

void TestChildOrder::historyButtonShowsHistorySection()
{
    edit(kEditMemo)->setText(u"남겨 둠"_s);
    click(kBtnHistory);
    // The host only notes which section it was asked for, so the pane stays as it is and its memo
    // can be checked.
    QCOMPARE(m_host->shown, QList<int>{kSectionHistory});
    QCOMPARE(edit(kEditMemo)->text(), u"남겨 둠"_s);
}

void TestChildOrder::listFollowsPaneSize()
{
    m_pane->resize(1000, 500);
    // The list keeps its corner at 320, 80 and takes the rest: 1000 - 320 = 680 wide, and 500 - 80
    // - 80 = 340 high with 80 left free below.
    QCOMPARE(m_pane->m_wndReport->geometry(), QRect(320, 80, 680, 340));
    QCOMPARE(Control<QLineEdit>(m_pane, kEditStart)->isVisible(), true);
}

void TestChildOrder::leastWindowShowsTheWholeForm()
{
    CKELDDlg dlg(m_host->session);
    dlg.LoginPane()->hide();
    dlg.ShowSection(kSectionOrder);
    QVERIFY(m_messages->messages().isEmpty());
    auto* pane = static_cast<CChildOrder*>(dlg.Pane(kSectionOrder));
    QCOMPARE(SectionHost(pane), static_cast<ISectionHost*>(&dlg));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    // The least size comes from the template: more than the 1100 x 630 window of old in height.
    const QSize least = MinimumClientSize(MinimumPaneArea());
    QVERIFY2(least.height() > 630, qPrintable(u"%1 x %2"_s.arg(least.width()).arg(least.height())));
    const QSize screen = dlg.screen()->availableGeometry().size();
    // On a screen smaller than the form the least size is cut to the screen, or the window could
    // not fit on it.
    QCOMPARE(dlg.minimumSize(), least.boundedTo(screen));

    // At that size every control of the form lies inside the window, "접수하기" among them, with
    // nothing to scroll.
    dlg.setWindowState(Qt::WindowNoState);
    dlg.setMinimumSize(least); // a screen smaller than that is the next case
    dlg.resize(least);
    // A window system may apply the size later, so it is waited for.
    QTRY_COMPARE(dlg.size(), least);
    auto* scroll = dlg.findChild<QScrollArea*>();
    QVERIFY(scroll);
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible() && !scroll->horizontalScrollBar()->isVisible());
    // Walks the template and not a list written here, so a control added to the form is checked as
    // well. Those without an id cannot be looked up and are passed over.
    for (const ControlSpec& c : OrderTemplate().controls) {
        if (c.id == kNoId)
            continue;
        const QWidget* w = Control(pane, c.id);
        // The control's place is turned into window coordinates, so one that lies in the pane but
        // beyond the window's edge is caught.
        const QRect inWindow(w->mapTo(&dlg, QPoint(0, 0)), w->size());
        QVERIFY2(dlg.rect().contains(inWindow), qPrintable(ControlName(c.id)));
    }
    QCOMPARE(Control<QAbstractButton>(pane, kBtnSubmit)->text(), u"접수하기"_s);

    // Smaller than that (a small screen), the pane keeps its size and scrolls.
    dlg.setMinimumSize(0, 0);
    dlg.resize(least - QSize(100, 100));
    QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
    QVERIFY(pane->height() >= least.height() - 84);
    // Visible bars alone do not prove the button can be reached: after scrolling to it, its whole
    // rectangle must lie inside the viewport.
    scroll->ensureWidgetVisible(Control(pane, kBtnSubmit));
    const QWidget* submit = Control(pane, kBtnSubmit);
    QVERIFY(scroll->viewport()->rect().contains(
        QRect(submit->mapTo(scroll->viewport(), QPoint(0, 0)), submit->size())));
}

void TestChildOrder::pickerGoesWithThePane_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Escape in the edit") << u"escape"_s;
    QTest::newRow("switching home") << u"home"_s;
    QTest::newRow("the order history button") << u"history"_s;
    QTest::newRow("minimising") << u"minimise"_s;
}

void TestChildOrder::pickerGoesWithThePane()
{
    // The pane in the main window, which keeps Escape from closing itself: the picker shown under
    // the destination goes the usual ways, and no pick comes of it.
    QFETCH(QString, way);
    CKELDDlg dlg(m_host->session);
    dlg.LoginPane()->hide();
    dlg.ShowSection(kSectionOrder);
    auto* pane = static_cast<CChildOrder*>(dlg.Pane(kSectionOrder));
    dlg.show();
    dlg.activateWindow();
    // Keys and focus need an active window, so nothing is typed before this.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    m_geo->setXml(kDestinationXml);
    QLineEdit* dest = Control<QLineEdit>(pane, kEditDest);
    dest->setFocus();
    dest->setText(u"해운대"_s);
    QTest::keyClick(dest, Qt::Key_Return);
    QVERIFY(pane->m_wndPicker.isVisible());

    if (way == u"escape")
        QTest::keyClick(dest, Qt::Key_Escape);
    else if (way == u"home")
        dlg.ShowSection(kSectionHome); // as the logo button does, without its click
    else if (way == u"history")
        QTest::mouseClick(Control<QAbstractButton>(pane, kBtnHistory), Qt::LeftButton);
    else if (way == u"minimise")
        dlg.showMinimized(); // as the minimise button does, without its click
    // Waited for, because the change of window state may be reported only after showMinimized()
    // has returned.
    QTRY_VERIFY(!pane->m_wndPicker.isVisible());
    // The typed text is still there, where a pick would have put the service's title.
    QCOMPARE(dest->text(), u"해운대"_s);
    QVERIFY(dlg.isVisible());
    QVERIFY(m_messages->messages().isEmpty());

    // Back in the pane, Down and Enter in the edit pick by keyboard.
    dlg.showNormal();
    dlg.ShowSection(kSectionOrder);
    dest->setFocus();
    // The picker is hidden, so Return searches again. Once it is open, the same key takes the row
    // chosen with Down, as the last key click here does.
    QTest::keyClick(dest, Qt::Key_Return);
    QVERIFY(pane->m_wndPicker.isVisible());
    QTest::keyClick(dest, Qt::Key_Down);
    QTest::keyClick(dest, Qt::Key_Return);
    QCOMPARE(dest->text(), kDestinationTitle);
    QVERIFY(!pane->m_wndPicker.isVisible());
}

// The application is created before the test object and so destroyed after it, which widgets need.
// The result of qExec() becomes the exit code, 0 when everything passed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestChildOrder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childorder.moc"
