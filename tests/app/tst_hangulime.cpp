// The clerk's Hangul through a real input method: ibus with its Hangul engine (in Hangul mode,
// two-set keyboard) on an X display, the keys typed with xdotool as a keyboard types them, and the
// client's own main window. Run by hangul-ime.sh, which starts the display and the method; without
// them every case skips. Each syllable lands once, in the field it was typed in, and the searches
// and the order hold what the clerk saw.
#include "grid/ReportControl.h"
#include "order/OrderTemplate.h"
#include "pay/PayTemplate.h"
#include "search/CAutoDong.h"
#include "support/PaneFixture.h"
#include "support/WindowFixture.h"
#include "ui/DialogTemplate.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kAnswer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result>"
                           "<item><title>부산 해운대구 우동 1408</title><localName_3>우동</localName_3>"
                           "<lng>129.125</lng><lat>35.125</lat></item>"
                           "<item><title>부산 해운대구 우동 1411-2</title><localName_3>우동</localName_3>"
                           "<lng>129.126</lng><lat>35.126</lat></item></result>";

constexpr int kWaitMs = 10000;

// The keys of the two-set keyboard that type text in Hangul mode ("qnwjsehd" is 부전동).
void keys(const QString& keyboard)
{
    QCOMPARE(QProcess::execute(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"60"_s, keyboard}), 0);
}
void key(const QString& name)
{
    QCOMPARE(QProcess::execute(u"xdotool"_s, {u"key"_s, name}), 0);
}
void clickAt(const QPoint& global)
{
    QCOMPARE(QProcess::execute(u"xdotool"_s, {u"mousemove"_s, QString::number(global.x()),
                                              QString::number(global.y()), u"click"_s, u"1"_s}),
             0);
}

} // namespace

class TestHangulIme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_s || qEnvironmentVariable("QT_IM_MODULE") != u"ibus"_s)
            QSKIP("needs an X display with ibus (hangul-ime.sh)");
    }
    void init() { m_fx = std::make_unique<WindowFixture>(kAnswer); }
    void cleanup() { m_fx.reset(); }

    void orderTypedInHangul()
    {
        QWidget* order = open(kSectionOrder);
        QVERIFY(order);
        // The departure, 동 still composing when Enter comes: the search is for 부전동.
        focus(field(order, order::kEditStart));
        field(order, order::kEditStart)->clear();
        keys(u"qnwjsehd"_s);
        key(u"Return"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx->geo.requestLines().isEmpty(), kWaitMs);
        QVERIFY2(m_fx->geo.requestLines().last().contains(GeoTestServer::queryOf(u"부전동"_s)),
                 m_fx->geo.requestLines().last().constData());
        QTRY_VERIFY_WITH_TIMEOUT(m_fx->ShownPicker(), kWaitMs);
        // Picked with the keys (Escape would also turn the Hangul engine to Latin: its default).
        key(u"Down"_s);
        key(u"Return"_s);
        QTRY_COMPARE(field(order, order::kEditStart)->text(), u"부산 해운대구 우동 1408"_s);

        // The destination searched, then 동 composing when a row is clicked: the pick, and no
        // syllable anywhere else.
        QTRY_COMPARE(QApplication::focusWidget(), field(order, order::kEditDest));
        keys(u"godnseo"_s); // 해운대
        key(u"Return"_s);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx->ShownPicker(), kWaitMs);
        CAutoDong* picker = m_fx->ShownPicker();
        keys(u"ehd"_s);
        QTest::qWait(300);
        CReportControl* rows = picker->Report();
        clickAt(rows->viewport()->mapToGlobal(rows->visualRect(rows->model()->index(1, 2)).center()));
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isVisible(), kWaitMs);
        QCOMPARE(field(order, order::kEditDest)->text(), u"부산 해운대구 우동 1411-2"_s);
        QTRY_COMPARE(QApplication::focusWidget(), field(order, order::kEditMemo));

        // The memo: 마 composing when the clerk clicks the phone; then back, 안녕 with Tab after
        // it, and 하세요 with Ctrl+Enter.
        keys(u"ak"_s);
        QTest::qWait(300);
        focus(field(order, order::kEditPhone));
        QTest::qWait(500); // time for a late copy of 마 to land
        QCOMPARE(field(order, order::kEditMemo)->text(), u"마"_s);
        QCOMPARE(field(order, order::kEditPhone)->text(), u"051-808-1234"_s);
        QCOMPARE(field(order, order::kEditDest)->text(), u"부산 해운대구 우동 1411-2"_s);
        focus(field(order, order::kEditMemo));
        key(u"End"_s);
        keys(u"dkssud"_s);
        key(u"Tab"_s);
        QTRY_COMPARE(field(order, order::kEditMemo)->text(), u"마안녕"_s);
        focus(field(order, order::kEditMemo));
        key(u"End"_s);
        keys(u"gktpdy"_s);
        key(u"ctrl+Return"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->messages.texts(),
                                  QStringList{u"접수 되었습니다. 잠시만 기다려 주세요."_s}, kWaitMs);
        QCOMPARE(
            RefDb::Psql(
                u"SELECT departure || '|' || destination || '|' || phone || '|' || memo FROM keld.orders "
                "ORDER BY order_no DESC LIMIT 1"_s),
            u"부산 해운대구 우동 1408|부산 해운대구 우동 1411-2|051-808-1234|마안녕하세요"_s);
    }

    void customerLookedUpInHangul()
    {
        RefDb::Psql(
            u"INSERT INTO keld.customers (customer_no, partner_id, customer_id, name, phone, enabled) "
            "VALUES (990, 1001, '홍길동', '홍길동', '010-5555-1234', true)"_s);
        QWidget* pay = open(kSectionPay);
        QVERIFY(pay);
        focus(field(pay, pay::kEditCustomer));
        keys(u"ghdrlf"_s); // 홍길, 길 composing
        key(u"Return"_s);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx->ShownPicker(), kWaitMs);
        CAutoDong* picker = m_fx->ShownPicker();
        CReportControl* rows = picker->Report();
        QCOMPARE(ColumnTexts(rows, 1), QStringList{u"홍길동"_s});
        keys(u"ehd"_s); // 동 composing when the row is clicked
        QTest::qWait(300);
        clickAt(rows->viewport()->mapToGlobal(rows->visualRect(rows->model()->index(0, 1)).center()));
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isVisible(), kWaitMs);
        QTRY_COMPARE(QApplication::focusWidget(), field(pay, pay::kEditAmount));
        keys(u"12000"_s);
        QTRY_COMPARE(field(pay, pay::kEditAmount)->text(), u"12000"_s);
        QCOMPARE(field(pay, pay::kEditCustomer)->text(), u"홍길동"_s);
    }

private:
    QWidget* open(int section)
    {
        if (!m_fx->Open() || !m_fx->SignInAndShow(section))
            return nullptr;
        m_fx->dlg->activateWindow();
        return m_fx->dlg->Pane(section);
    }
    static QLineEdit* field(QWidget* pane, int id) { return Control<QLineEdit>(pane, id); }
    // The pointer over the field, as a clerk's hand puts it there: without a window manager the
    // keys go to the window under it.
    static void focus(QLineEdit* edit)
    {
        clickAt(edit->mapToGlobal(edit->rect().center()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    }

    std::unique_ptr<WindowFixture> m_fx;
};

QTEST_MAIN(TestHangulIme)
#include "tst_hangulime.moc"
