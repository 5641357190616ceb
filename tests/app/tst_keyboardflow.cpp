// The clerk's day without the mouse: sign in, place an order with searched addresses, cancel it,
// transfer mileage and walk the sections, all with keys sent where the window system sends them;
// every button names its key; and the KEYBOARD_SHORTCUTS setting switches the added keys off.
#include "app/CKELDDlg.h"
#include "base/Settings.h"
#include "grid/ReportControl.h"
#include "grid/ReportExport.h"
#include "login/CChildLogin.h"
#include "order/CChildOrder.h"
#include "order/CRecordOrder.h"
#include "order/OrderTemplate.h"
#include "pay/PayTemplate.h"
#include "search/GeoQuery.h"
#include "session/Session.h"
#include "support/GeoTestServer.h"
#include "support/TestSupport.h"
#include "support/WindowKeys.h"
#include "ui/DialogTemplate.h"
#include "ui/ListPane.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kDepartureXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result>"
    "<item><title>부산광역시 부산진구 부전동 168-1</title><localName_3>부전동</localName_3>"
    "<lng>129.0625</lng><lat>35.1875</lat></item></result>";
const QByteArray kDestinationXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result>"
    "<item><title>부산광역시 해운대구 우동 1408</title><localName_3>우동</localName_3>"
    "<lng>129.125</lng><lat>35.125</lat></item></result>";

int dbInt(const QString& sql)
{
    return RefDb::Psql(sql).toInt();
}

} // namespace

class TestKeyboardFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<FreshSettings>();
        RefDb::Reset();
        RefDb::UseInSettings();
        m_messages = std::make_unique<MessageRecorder>();
        m_geo = std::make_unique<GeoTestServer>();
        SetSettingValue(QString::fromLatin1(kGeoBaseUrlKey), m_geo->baseUrl());
    }
    void cleanup()
    {
        m_dlg.reset();
        m_session.reset();
        m_geo.reset();
        m_messages.reset();
        m_settings.reset();
    }

    void dayWithoutMouse()
    {
        open();
        // Before sign-in the function keys lead nowhere.
        press(Qt::Key_F1);
        QCOMPARE(m_dlg->Section(), int(kSectionHome));

        // Sign in: the focus starts in the ID.
        QTRY_COMPARE(focused(), Control(m_dlg->LoginPane(), 1013));
        type(u"demoshop"_s);
        press(Qt::Key_Tab);
        type(u"demo1234"_s);
        press(Qt::Key_Return, Qt::ControlModifier); // a button's key clicks it a moment later
        QTRY_VERIFY(m_session->IsSignedIn());
        QCOMPARE(m_messages->texts(), QStringList{});

        // An order with a searched departure and destination.
        const int lastOrder = dbInt(u"SELECT coalesce(max(order_no), 0) FROM keld.orders"_s);
        press(Qt::Key_F1);
        QCOMPARE(m_dlg->Section(), int(kSectionOrder));
        SectionPane* order = m_dlg->Pane(kSectionOrder);
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(focused(), Control(order, order::kEditStart));
        m_geo->setXml(kDepartureXml);
        searchAndPickFirst(u"bujeon"_s); // replaces the shop's address: Ctrl+F selected it
        QCOMPARE(Control<QLineEdit>(order, order::kEditStart)->text(), u"부산광역시 부산진구 부전동 168-1"_s);
        QCOMPARE(focused(), Control(order, order::kEditDest));
        m_geo->setXml(kDestinationXml);
        searchAndPickFirst(u"haeundae"_s);
        QCOMPARE(focused(), Control(order, order::kEditMemo));
        type(u"no mouse"_s);
        press(Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(m_messages->texts(), QStringList{u"접수 되었습니다. 잠시만 기다려 주세요."_s});
        m_messages->clear();
        const int orderNo = dbInt(u"SELECT max(order_no) FROM keld.orders"_s);
        QVERIFY(orderNo > lastOrder);
        QCOMPARE(RefDb::Psql(u"SELECT departure || '|' || destination || '|' || memo FROM keld.orders "
                             "WHERE order_no = %1"_s.arg(orderNo)),
                 u"부산광역시 부산진구 부전동 168-1|부산광역시 해운대구 우동 1408|no mouse"_s);

        // F9 reloads the list; Tab walks to it, the arrows choose the order, Delete cancels it.
        auto* list = Control<CReportControl>(order, order::kReport);
        // The list reloads itself a few times after a submit, and a reload drops the selection.
        QTRY_VERIFY_WITH_TIMEOUT(!static_cast<CChildOrder*>(order)->RefreshTimer().isActive(), 30000);
        QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
        press(Qt::Key_F9);
        QTRY_VERIFY(!resets.isEmpty());
        for (int tabs = 0; tabs < 40 && focused() != list; ++tabs)
            press(Qt::Key_Tab);
        QCOMPARE(focused(), static_cast<QWidget*>(list));
        press(Qt::Key_Home);
        press(Qt::Key_Space); // the row under the cursor: a list entered by Tab selects none yet
        for (int row = 0; row < list->GetRowCount() && selectedOrder(list) != orderNo; ++row)
            press(Qt::Key_Down);
        QCOMPARE(selectedOrder(list), orderNo);
        m_messages->queueAnswer(MessageAnswer::Yes);
        press(Qt::Key_Delete);
        QTRY_COMPARE(m_messages->texts(), QStringList{u"선택한 오더를 취소하시겠습니까?"_s});
        QCOMPARE(RefDb::Psql(u"SELECT state FROM keld.orders WHERE order_no = %1"_s.arg(orderNo)), u"7"_s);
        m_messages->clear();

        // A mileage transfer to a customer found by part of a phone number.
        const int transfers = dbInt(u"SELECT count(*) FROM keld.mileage_transfers"_s);
        press(Qt::Key_F2);
        QCOMPARE(m_dlg->Section(), int(kSectionPay));
        SectionPane* pay = m_dlg->Pane(kSectionPay);
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(focused(), Control(pay, pay::kEditCustomer));
        searchAndPickFirst(u"432100"_s);
        QCOMPARE(Control<QLineEdit>(pay, pay::kEditCustomer)->text(), u"baeksw"_s);
        QTRY_COMPARE(focused(), Control(pay, pay::kEditAmount));
        type(u"10000"_s);
        press(Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(dbInt(u"SELECT count(*) FROM keld.mileage_transfers"_s), transfers + 1);
        QCOMPARE(m_messages->texts(), QStringList{});
        QCOMPARE(RefDb::Psql(u"SELECT c.customer_id FROM keld.mileage_transfers t JOIN keld.customers c "
                             "USING (customer_no) ORDER BY t.transfer_no DESC LIMIT 1"_s),
                 u"baeksw"_s);

        // The other sections, and Ctrl+F into the first day of a date range.
        const std::pair<int, int> keys[]{
            {Qt::Key_F3, kSectionMileage}, {Qt::Key_F4, kSectionCoupon}, {Qt::Key_F5, kSectionHistory}};
        for (auto [key, section] : keys) {
            press(key);
            QCOMPARE(m_dlg->Section(), section);
        }
        auto* history = static_cast<ListPane*>(m_dlg->Pane(kSectionHistory));
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(focused(), static_cast<QWidget*>(history->m_dtFrom));
        // F9 reloads the shown list alone, however many hidden panes have the same key.
        QSignalSpy historyResets(history->m_wndReport->model(), &QAbstractItemModel::modelReset);
        QSignalSpy orderResets(list->model(), &QAbstractItemModel::modelReset);
        press(Qt::Key_F9);
        QTRY_VERIFY(!historyResets.isEmpty());
        QVERIFY(orderResets.isEmpty());
        QCOMPARE(m_messages->texts(), QStringList{});

        // Every push button of the window and its panes names its key.
        QStringList silent;
        for (const QPushButton* button : m_dlg->findChildren<QPushButton*>())
            if (!button->toolTip().endsWith(u')'))
                silent << button->objectName();
        QCOMPARE(silent, QStringList{});
    }

    void shortcutsOff()
    {
        SetSettingValue(u"KEYBOARD_SHORTCUTS"_s, false);
        open();
        m_session->SignIn(signedInShop());
        m_dlg->ShowSection(kSectionHome);
        press(Qt::Key_F1);
        QCOMPARE(m_dlg->Section(), int(kSectionHome));
        m_dlg->ShowSection(kSectionOrder);
        for (const QPushButton* button : m_dlg->findChildren<QPushButton*>())
            QVERIFY2(button->toolTip().isEmpty() && button->shortcut().isEmpty(),
                     qPrintable(button->objectName()));
    }

    // A section key leaves the focus in the pane it shows, from the home screen and from another
    // pane, so Ctrl+S saves its list at once; the file offered is named after the section.
    void sectionKeyThenSave_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("name");
        QTest::newRow("F1 orders") << int(Qt::Key_F1) << int(kSectionOrder) << u"대리접수"_s;
        QTest::newRow("F2 payment") << int(Qt::Key_F2) << int(kSectionPay) << u"고객결제"_s;
        QTest::newRow("F3 mileage") << int(Qt::Key_F3) << int(kSectionMileage) << u"마일리지"_s;
        QTest::newRow("F4 coupons") << int(Qt::Key_F4) << int(kSectionCoupon) << u"쿠폰조회"_s;
        QTest::newRow("F5 history") << int(Qt::Key_F5) << int(kSectionHistory) << u"접수내역 조회"_s;
    }
    void sectionKeyThenSave()
    {
        QFETCH(int, key);
        QFETCH(int, section);
        QFETCH(QString, name);
        QStringList offered;
        SetSavePathChooser([&offered](QWidget*, const QString& suggested) {
            offered << QFileInfo(suggested).fileName();
            return QString(); // cancelled
        });
        const auto restore = qScopeGuard([] { SetSavePathChooser({}); });
        open();
        QTRY_COMPARE(focused(), Control(m_dlg->LoginPane(), 1013));
        type(u"demoshop"_s);
        press(Qt::Key_Tab);
        type(u"demo1234"_s);
        press(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(m_session->IsSignedIn());
        const QString file = u"%1_%2.csv"_s.arg(name, QDate::currentDate().toString(u"yyyyMMdd"_s));

        const int other = section == kSectionPay ? int(Qt::Key_F3) : int(Qt::Key_F2);
        for (const int before : {0, other}) {
            m_dlg->ShowSection(kSectionHome);
            if (before) {
                press(before);
                QVERIFY(m_dlg->Pane(m_dlg->Section())->isAncestorOf(focused()));
            }
            press(key);
            QCOMPARE(m_dlg->Section(), section);
            // Where Ctrl+F puts it, so that the pane's keys work at once.
            QVERIFY(m_dlg->Pane(section)->SearchField());
            QCOMPARE(focused(), m_dlg->Pane(section)->SearchField());
            press(Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(offered, QStringList{file});
            offered.clear();
        }
        QCOMPARE(m_messages->texts().join(u'|'), QString());
    }

    // Today's orders have 28-pixel rows, every other list 24.
    void listRowHeights_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("height");
        QTest::newRow("today's orders") << int(kSectionOrder) << 28;
        QTest::newRow("payment") << int(kSectionPay) << 24;
        QTest::newRow("mileage") << int(kSectionMileage) << 24;
        QTest::newRow("coupons") << int(kSectionCoupon) << 24;
        QTest::newRow("history") << int(kSectionHistory) << 24;
    }
    void listRowHeights()
    {
        QFETCH(int, section);
        QFETCH(int, height);
        open();
        m_session->SignIn(signedInShop());
        m_dlg->ShowSection(section);
        const CReportControl* list = static_cast<ListPane*>(m_dlg->Pane(section))->m_wndReport;
        QCOMPARE(list->verticalHeader()->defaultSectionSize(), height);
    }

private:
    // The control of the main window that has the focus.
    QWidget* focused() const { return m_dlg->focusWidget() ? m_dlg->focusWidget() : m_dlg.get(); }
    // The keys go where the window system sends them: a list left holding the focus would get them.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        PressKey(Qt::Key(key), modifiers);
    }
    static void type(const QString& ascii) { TypeKeys(ascii); }
    // Types into the focused field, searches with Enter and picks the first row of the list that
    // opens; then the main window has the keys again.
    void searchAndPickFirst(const QString& ascii)
    {
        type(ascii);
        press(Qt::Key_Return);
        QTRY_VERIFY(listShows());
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_dlg.get()));
    }
    static bool listShows()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(),
                           [](const QWidget* w) { return w->windowType() == Qt::Tool && w->isVisible(); });
    }
    void open()
    {
        m_session = std::make_unique<Session>();
        m_dlg = std::make_unique<CKELDDlg>(*m_session);
        m_dlg->show();
        m_dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    }
    static int selectedOrder(const CReportControl* list)
    {
        const auto* record = dynamic_cast<const CRecordOrder*>(list->GetFirstSelectedRecord());
        return record ? record->m_nOrderNo : -1;
    }
    static Shop signedInShop()
    {
        Shop shop;
        shop.nGroupId = 1;
        shop.nPartnerId = 1001;
        return shop;
    }

    std::unique_ptr<FreshSettings> m_settings;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<GeoTestServer> m_geo;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<CKELDDlg> m_dlg;
};

QTEST_MAIN(TestKeyboardFlow)
#include "tst_keyboardflow.moc"
