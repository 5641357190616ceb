// The customer payment pane against the reference database: the lookup and the pick, the credit
// for each payment method, the accrual's checks, the transfer and every way its answer can come
// back, one transfer per action, and two counters of one shop transferring at once.
#include "grid/ReportControl.h"
#include "pay/CChildPay.h"
#include "pay/PayTemplate.h"
#include "support/PaneFixture.h"
#include "support/WindowKeys.h"
#include "ui/KitButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <array>
#include <memory>
#include <thread>

using namespace keld;
using namespace keld::pay;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// The demo shop: 50,000 points after the demo's transfers; card 3 %, cash 5 %, mileage 2 %.
constexpr int kDemoBalance = 50000;
constexpr int kCustomer = 101; // kimcs, 1,000 + 1,000 points from the demo
const QString kCustomerId = u"kimcs"_s;
const QString kUnknown =
    u"마일리지 적립 결과를 알 수 없습니다. 고객 적립 목록에서 적립 여부를 확인한 뒤 다시 시도해 주세요."_s;
// The repeated text is 200 characters long; the cut leaves 63 whole pairs and the first syllable
// of the next.
const QString kRefusal = u"거절"_s.repeated(100).left(127); // the recorder's 'refuse', as shown

// Every call of the transfer goes through a recorder first, which may also answer in its place:
// keld.test_script holds, per call number, 'refuse' (a long refusal text), 'norow', 'nocode'
// (a row without a result code), or 'slow-norow' and 'slow-refuse' (the same after half a second).
const QString kTransferSpy = uR"SQL(
ALTER FUNCTION public.xf_app_partner_mileagetocustomer(integer, integer, integer, integer)
    RENAME TO xf_real_transfer;
CREATE TABLE keld.test_calls (n serial, customer integer, points integer);
CREATE TABLE keld.test_script (call_no integer PRIMARY KEY, action text NOT NULL);
CREATE FUNCTION public.xf_App_Partner_MileageToCustomer(g integer, p integer, c integer, points integer)
RETURNS TABLE (code integer, message text, balance integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = keld, public, pg_temp AS $f$
DECLARE
    what text;
    call integer;
BEGIN
    INSERT INTO keld.test_calls (customer, points) VALUES (c, points) RETURNING n INTO call;
    SELECT action INTO what FROM keld.test_script WHERE call_no = call;
    IF what LIKE 'slow-%' THEN
        PERFORM pg_sleep(0.5);
        what := substr(what, 6);
    END IF;
    IF what = 'refuse' THEN
        RETURN QUERY SELECT -7, repeat('거절', 100), 1;
    ELSIF what = 'norow' THEN
        RETURN;
    ELSIF what = 'nocode' THEN
        RETURN QUERY SELECT NULL::integer, '코드 없음'::text, 1;
    ELSE
        RETURN QUERY SELECT * FROM public.xf_real_transfer(g, p, c, points);
    END IF;
END
$f$;
GRANT EXECUTE ON FUNCTION public.xf_App_Partner_MileageToCustomer(integer, integer, integer, integer) TO "Narev";
)SQL"_s;

// Output that does not parse as a whole number comes back as 0, and so does a number too large for
// an int.
int dbInt(const QString& sql)
{
    return RefDb::Psql(sql).toInt();
}
// Read from the shop's row, not from the session or the form, so a test can tell what the database
// holds from what the pane believes.
int shopBalance()
{
    return dbInt(u"SELECT mileage FROM keld.partners WHERE partner_id = 1001"_s);
}
int customerBalance(int customer)
{
    return dbInt(u"SELECT mileage FROM keld.customers WHERE customer_no = %1"_s.arg(customer));
}
// Counts transfers that were booked. calls() counts attempts, so a refused transfer raises that
// one and leaves this one as it was.
int transfers()
{
    return dbInt(u"SELECT count(*) FROM keld.mileage_transfers"_s);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and a slot with a _data partner once per
// row. init() and cleanup() surround each of those runs, so no row inherits a pane, a picked
// customer or a shown message from the row before. A test that needs other rates, balances or
// scripted answers writes them to the database first, then calls makePane(), and then acts on the
// pane.
class TestChildPay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startsEmpty();
    void credit_data();
    void credit();
    void creditFollowsTheAmount_data();
    void creditFollowsTheAmount();
    void lookupNeedsTwoCharacters();
    void lookupListsAndPickFills_data();
    void lookupListsAndPickFills();
    void typingOverPickedCustomerLetsGo();
    void accrualChecks_data();
    void accrualChecks();
    void balanceOfTwiceTheCreditSuffices_data();
    void balanceOfTwiceTheCreditSuffices();
    void completedTransferMovesPointsAndResets();
    void refusalKeepsForm_data();
    void refusalKeepsForm();
    void unknownOutcomeKeepsFormAndReloads_data();
    void unknownOutcomeKeepsFormAndReloads();
    void stoppedDatabaseSendsNothing();
    void oneActionSendsOneTransfer_data();
    void oneActionSendsOneTransfer();
    void twoCountersNeverOverdraw();
    void keysPickTheCustomerUnderThem_data();
    void keysPickTheCustomerUnderThem();
    void transferIsToldInThePane();

private:
    QLineEdit* edit(int id) const { return Control<QLineEdit>(m_pane, id); }
    QString text(int id) const { return edit(id)->text(); }
    // Sends a press and a release through the widget, so a disabled button does not react. Tests
    // that need the handler regardless call it on the pane.
    void click(int id) const { QTest::mouseClick(Control<QAbstractButton>(m_pane, id), Qt::LeftButton); }
    // Signs the demo shop in again after its row was changed, and makes the pane.
    void makePane();
    // Picks a customer as the picker would hand him over, then types the amount.
    void pickAndType(int customer, const QString& id, const QString& amount);
    // Includes the calls the recorder answered itself, so 0 means that nothing reached the
    // transfer function, not merely that no points moved.
    int calls() const { return dbInt(u"SELECT count(*) FROM keld.test_calls"_s); }
    // The number is the position of the call within the current test, from 1, as the serial column
    // of test_calls hands it out. An entry has to be there before the click that makes the call,
    // and a number can be scripted once, being the primary key. The action goes between SQL quotes
    // as it is, so it must not contain a quote.
    void script(int call, const QString& action) const
    {
        RefDb::Psql(u"INSERT INTO keld.test_script VALUES (%1, '%2')"_s.arg(call).arg(action));
    }
    // The form as the clerk sees it: 1018, 1020, 1022, 1023, 1030, 1031, 1032.
    QStringList form() const
    {
        QStringList out;
        for (int id :
             {kEditCustomer, kEditPhone, kEditAmount, kEditCredit, kEditBalance, kEditDeduct, kEditAfter})
            out << text(id);
        return out;
    }

    // Holds the host window and the message recorder for one run; made in init() and released in
    // cleanup().
    std::unique_ptr<PaneFixture> m_fixture;
    // Built on the fixture's host and never deleted here. It is null until makePane() has run.
    CChildPay* m_pane = nullptr;
};

void TestChildPay::init()
{
    // The fixture comes before the recorder: the script renames the transfer function and creates
    // its tables without checking whether they exist, so it needs a database that does not have
    // them yet.
    m_fixture = std::make_unique<PaneFixture>();
    RefDb::Psql(kTransferSpy);
}

void TestChildPay::cleanup()
{
    // Cleared before the fixture goes, so that the pointer does not outlast the host the pane was
    // built on.
    m_pane = nullptr;
    m_fixture.reset();
}

void TestChildPay::makePane()
{
    // Sign-in comes before the pane is built because the pane works from the session's copy of the
    // shop. A rate or balance written to the database later does not show by itself:
    // completedTransferMovesPointsAndResets() relies on the form still saying 50,000 after the row
    // was set to 60,000.
    m_fixture->host.SignInDemoShop();
    m_pane = new CChildPay(&m_fixture->host);
    m_pane->setGeometry(2, 2, 1096, 546);
    QVERIFY(m_fixture->Show());
}

// Skips the lookup and the picker window, which have tests of their own. The ID is just what the
// form shows and need not belong to the customer number: refusalKeepsForm() passes "someone".
void TestChildPay::pickAndType(int customer, const QString& id, const QString& amount)
{
    const CObjCustomer picked{customer, u"010-0000-0000"_s, id};
    // The struct is a local of this helper, so the pointer is good for the length of this call and
    // no longer.
    m_pane->OnCustomerPicked(&picked);
    QVERIFY(m_pane->m_btnAccrue->isEnabled());
    // setText() replaces the text in one step and emits textChanged but not textEdited, so the
    // tests built on this helper also need the credit to follow changes that were not typed.
    edit(kEditAmount)->setText(amount);
}

void TestChildPay::startsEmpty()
{
    makePane();
    QCOMPARE(Control<QLabel>(m_pane, kLabelCardRate)->text(), u"카드3.0%"_s);
    QCOMPARE(Control<QLabel>(m_pane, kLabelCashRate)->text(), u"현금5.0%"_s);
    QCOMPARE(Control<QLabel>(m_pane, kLabelMileageRate)->text(), u"마일리지2.0%"_s);
    QVERIFY(m_pane->m_btnCard->isChecked());
    QVERIFY(!m_pane->m_btnCash->isChecked() && !m_pane->m_btnMileage->isChecked());
    for (KitButton* method : {m_pane->m_btnCard, m_pane->m_btnCash, m_pane->m_btnMileage})
        QCOMPARE(method->Image().size(), QSize(20, 20));
    QVERIFY(!m_pane->m_btnAccrue->isEnabled());
    // In the order of form(): customer, phone and amount are blank, credit 0, balance 50,000,
    // deduction 0, balance afterwards 50,000. With no credit the last equals the balance.
    QCOMPARE(form(), (QStringList{{}, {}, {}, u"0"_s, u"50,000"_s, u"0"_s, u"50,000"_s}));
    for (int id : {kEditPhone, kEditCredit, kEditBalance, kEditDeduct, kEditAfter})
        QVERIFY(edit(id)->isReadOnly());
}

// The shown figures follow one pattern: the credit is the amount times the rate, cut to whole
// points; the deduction is twice the credit; the last figure is the balance of 50,000 less the
// deduction.
void TestChildPay::credit_data()
{
    QTest::addColumn<float>("cardRate");
    QTest::addColumn<int>("method"); // the button clicked: 0 card, 1 cash, 2 mileage
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QStringList>("shown"); // 1023, 1031, 1032
    // As a float, 0.7 is stored a little below 0.7, so 1,000 at that rate comes to just under 7
    // and is cut to 6. The shop pays 12, which leaves 49,988.
    QTest::newRow("card 0.7 % in single precision: 6, not 7")
        << 0.7f << 0 << u"1000"_s << QStringList{u"6"_s, u"12"_s, u"49,988"_s};
    QTest::newRow("thousands separators typed")
        << 0.7f << 0 << u"1,000"_s << QStringList{u"6"_s, u"12"_s, u"49,988"_s};
    // 12,345 at 5 % is 617.25, cut to 617. Twice that is 1,234, and 50,000 - 1,234 = 48,766.
    QTest::newRow("cash 5 %") << 3.0f << 1 << u"12345"_s << QStringList{u"617"_s, u"1,234"_s, u"48,766"_s};
    QTest::newRow("card 3 %") << 3.0f << 0 << u"12345"_s << QStringList{u"370"_s, u"740"_s, u"49,260"_s};
    // 9,999 at 2 % is 199.98, which must become 199: the credit is cut, not rounded to the nearest
    // point.
    QTest::newRow("mileage 2 %") << 3.0f << 2 << u"9999"_s << QStringList{u"199"_s, u"398"_s, u"49,602"_s};
    // 5 % of 2,000,000 is 100,000, so the deduction is 200,000 and 50,000 - 200,000 = -150,000.
    // The form shows the shortfall; refusing it is left to the accrual, see accrualChecks().
    QTest::newRow("twice the credit beyond the balance: shown below zero")
        << 3.0f << 1 << u"2000000"_s << QStringList{u"100,000"_s, u"200,000"_s, u"-150,000"_s};
}

void TestChildPay::credit()
{
    QFETCH(float, cardRate);
    QFETCH(int, method);
    QFETCH(QString, amount);
    QFETCH(QStringList, shown);
    // Written before makePane(), whose sign-in picks the new rate up.
    RefDb::Psql(u"UPDATE keld.partners SET card_rate = %1 WHERE partner_id = 1001"_s.arg(double(cardRate)));
    makePane();
    // The order has to match m_nPayMethod, 0 card, 1 cash, 2 mileage, because the same index picks
    // the button here and is compared with the member below.
    const std::array buttons{kBtnCard, kBtnCash, kBtnMileage};
    // The method is chosen before the amount is typed. The other order, a new method with an
    // amount already in place, is covered by creditFollowsTheAmount().
    click(buttons[method]);
    QTest::keyClicks(edit(kEditAmount), amount);
    QCOMPARE((QStringList{text(kEditCredit), text(kEditDeduct), text(kEditAfter)}), shown);
    QCOMPARE(text(kEditBalance), u"50,000"_s);
    QCOMPARE(text(kEditAmount), amount); // never reformatted
    QCOMPARE(m_pane->m_nPayMethod, method);
    const std::array methods{m_pane->m_btnCard, m_pane->m_btnCash, m_pane->m_btnMileage};
    for (int m = 0; m < 3; ++m)
        QCOMPARE(methods[m]->isChecked(), m == method);
}

void TestChildPay::creditFollowsTheAmount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("cleared") << QString();
    QTest::newRow("zero") << u"0"_s;
    QTest::newRow("negative") << u"-5"_s;
    // 3 % of -12,345 is -370.35, so unlike -5 this would still give a credit other than 0 after
    // cutting if the sign were ignored.
    QTest::newRow("negative, large enough to earn points") << u"-12,345"_s;
    QTest::newRow("no digits") << u"abc"_s;
}

void TestChildPay::creditFollowsTheAmount()
{
    QFETCH(QString, typed);
    makePane();
    pickAndType(kCustomer, kCustomerId, u"12345"_s);
    // Makes sure there is a credit to lose; without it the zeros below would also hold for a pane
    // that never computed anything.
    QCOMPARE(text(kEditCredit), u"370"_s);
    edit(kEditAmount)->setText(typed);
    QCOMPARE(text(kEditCredit), u"0"_s); // no credit outlives the amount it came from
    QCOMPARE(text(kEditDeduct), u"0"_s);
    QCOMPARE(text(kEditAfter), u"50,000"_s);
    click(kBtnCash); // a new method recomputes from the amount in the edit: still none
    QCOMPARE(text(kEditCredit), u"0"_s);
    // The customer is still picked, so the button is enabled and the click gets as far as the
    // check on the credit, which stops it before any call.
    click(kBtnAccrue);
    QCOMPARE(m_fixture->messages.texts(),
             QStringList{u"적립할 마일리지가 0입니다. 결제 금액을 입력해 주세요."_s});
    QCOMPARE(calls(), 0);
    // The cash method clicked above is still in force, so the same amount now earns 617 at 5 %
    // instead of the 370 at 3 % it began with.
    edit(kEditAmount)->setText(u"12345"_s);
    QCOMPARE(text(kEditCredit), u"617"_s);
}

void TestChildPay::lookupNeedsTwoCharacters()
{
    makePane();
    edit(kEditCustomer)->setFocus();
    QTest::keyClicks(edit(kEditCustomer), u"k"_s);
    QTest::keyClick(edit(kEditCustomer), Qt::Key_Return);
    click(kBtnLookup);
    // One message from Enter and one from the lookup button: both ways in apply the same minimum
    // length.
    QCOMPARE(m_fixture->messages.texts(), QStringList(2, u"고객 ID 또는 전화번호를 입력해 주세요."_s));
    QVERIFY(!m_pane->m_wndPicker.isVisible());
    QVERIFY(edit(kEditCustomer)->hasFocus());
    // Enter in the amount edit does nothing, and the pane stays.
    QTest::keyClick(edit(kEditAmount), Qt::Key_Return);
    QTest::keyClick(edit(kEditAmount), Qt::Key_Escape);
    QCOMPARE(m_fixture->messages.messages().size(), 2);
    QVERIFY(m_pane->isVisible());
}

void TestChildPay::lookupListsAndPickFills_data()
{
    QTest::addColumn<QString>("typed");
    // Both spellings must find the same three customers, so the hyphen may not count in the
    // comparison. One of the numbers is 010-4321-0077, which contains 4321-00.
    QTest::newRow("part of a phone number with a hyphen") << u"4321-00"_s;
    QTest::newRow("the same without") << u"432100"_s;
}

void TestChildPay::lookupListsAndPickFills()
{
    QFETCH(QString, typed);
    makePane();
    edit(kEditCustomer)->setFocus();
    QTest::keyClicks(edit(kEditCustomer), typed);
    QTest::keyClick(edit(kEditCustomer), Qt::Key_Return);
    QVERIFY(m_pane->m_wndPicker.isVisible());
    CReportControl* picker = m_pane->m_wndPicker.Report();
    QCOMPARE(ColumnTexts(picker, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(ColumnTexts(picker, 1), (QStringList{u"baeksw"_s, u"seojw"_s, u"yoon.dw"_s}));
    // The picker opens 3 pixels to the right of the customer edit's left side and 7 pixels below
    // its height, in screen coordinates because it is a window of its own.
    const QPoint below = edit(kEditCustomer)->mapToGlobal(QPoint(3, edit(kEditCustomer)->height() + 7));
    QCOMPARE(m_pane->m_wndPicker.frameGeometry().topLeft(), below);
    QCOMPARE(m_pane->m_wndPicker.frameGeometry().size(), QSize(400, 270));

    // Row 1, column 1 is the ID cell of the second customer listed. Picking a row other than the
    // first shows that the clicked row counts, not simply the top one.
    QTest::mouseClick(picker->viewport(), Qt::LeftButton, {},
                      picker->visualRect(picker->model()->index(1, 1)).center());
    QVERIFY(!m_pane->m_wndPicker.isVisible());
    QCOMPARE(text(kEditCustomer), u"seojw"_s);
    QCOMPARE(text(kEditPhone), u"010-4321-0077"_s);
    QCOMPARE(m_pane->m_nCustomerNo, 111);
    QVERIFY(m_pane->m_btnAccrue->isEnabled());
    // The focus may move only once events have been processed, so this waits instead of checking
    // once.
    QTRY_VERIFY(edit(kEditAmount)->hasFocus());
    QVERIFY(m_fixture->messages.messages().isEmpty());
}

void TestChildPay::typingOverPickedCustomerLetsGo()
{
    makePane();
    pickAndType(kCustomer, kCustomerId, u"10000"_s);
    edit(kEditCustomer)->setFocus();
    // A single deleted character is enough: the text no longer names the picked customer, so his
    // number and phone go and the transfer is locked. Otherwise points could go to someone other
    // than the form says.
    QTest::keyClick(edit(kEditCustomer), Qt::Key_Backspace);
    QCOMPARE(m_pane->m_nCustomerNo, 0);
    QCOMPARE(text(kEditPhone), QString());
    QVERIFY(!m_pane->m_btnAccrue->isEnabled());
}

void TestChildPay::accrualChecks_data()
{
    QTest::addColumn<bool>("picked");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    // 10,000 at 3 % is 300 points, well within the balance, so the missing customer is the sole
    // objection.
    QTest::newRow("no customer") << false << u"10000"_s << u"고객을 선택해 주세요."_s << int(kEditCustomer);
    // 3 % of 10 is 0.3, cut to 0.
    QTest::newRow("credit 0") << true << u"10"_s << u"적립할 마일리지가 0입니다. 결제 금액을 입력해 주세요."_s
                              << int(kEditAmount);
    // 3 % of 900,000 is 27,000, which the shop has; the 54,000 it would pay is more than 50,000.
    // The row fails if the check compares the credit instead of twice the credit.
    QTest::newRow("more than the balance")
        << true << u"900000"_s << u"현재 마일리지가 부족합니다."_s << int(kEditAmount);
    // 3 % of 99,999,999,999 is about 3,000,000,000, above the 2,147,483,647 a 32-bit int can hold.
    // It must be caught as too large, with a message of its own, before it is narrowed.
    QTest::newRow("credit beyond 32 bits")
        << true << u"99999999999"_s
        << u"결제 금액이 너무 큽니다. 적립할 마일리지가 처리할 수 있는 범위를 넘습니다. 결제 금액을 확인해 주세요."_s
        << int(kEditAmount);
}

void TestChildPay::accrualChecks()
{
    QFETCH(bool, picked);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    QFETCH(int, focus);
    makePane();
    if (picked)
        pickAndType(kCustomer, kCustomerId, amount);
    else
        edit(kEditAmount)->setText(amount);
    const QStringList before = form();
    // Called directly, not through click(): without a customer the button is disabled and a click
    // would never reach the checks.
    m_pane->OnAccrue();
    QCOMPARE(m_fixture->messages.texts(), QStringList{message});
    QCOMPARE(calls(), 0);
    QCOMPARE(form(), before); // the amount keeps its text
    QTRY_VERIFY(Control<QWidget>(m_pane, focus)->hasFocus());
}

void TestChildPay::balanceOfTwiceTheCreditSuffices_data()
{
    QTest::addColumn<int>("balance");
    QTest::addColumn<bool>("sent");
    // 12,345 at 3 % earns 370, so the shop pays 740. With exactly 740 the transfer goes out and
    // leaves 0; with 739 the pane refuses and makes no call.
    QTest::newRow("exactly twice the credit") << 740 << true;
    QTest::newRow("one point less") << 739 << false;
}

void TestChildPay::balanceOfTwiceTheCreditSuffices()
{
    QFETCH(int, balance);
    QFETCH(bool, sent);
    // Set before sign-in, so the pane knows the low balance and can refuse on its own.
    RefDb::Psql(u"UPDATE keld.partners SET mileage = %1 WHERE partner_id = 1001"_s.arg(balance));
    makePane();
    pickAndType(kCustomer, kCustomerId, u"12345"_s); // 370 at 3 %
    click(kBtnAccrue);
    QCOMPARE(calls(), sent ? 1 : 0);
    QCOMPARE(m_fixture->messages.texts(),
             sent ? QStringList{} : QStringList{u"현재 마일리지가 부족합니다."_s});
    QCOMPARE(shopBalance(), sent ? 0 : balance);
}

void TestChildPay::completedTransferMovesPointsAndResets()
{
    makePane();
    // Fills the list before the transfer, to give the row count something to be compared with.
    m_pane->OnSearch();
    const int listed = m_pane->m_wndReport->GetRowCount();
    const int customerBefore = customerBalance(kCustomer);
    const int entriesBefore = dbInt(u"SELECT count(*) FROM keld.partner_mileage_log"_s);
    // The shop's balance changed behind the pane (another counter, the centre): the pane still
    // shows 50,000; the balance after the transfer is the server's, not the form's.
    RefDb::Psql(u"UPDATE keld.partners SET mileage = 60000 WHERE partner_id = 1001"_s);
    click(kBtnCard); // the method chosen last stays after the transfer
    click(kBtnCash);
    pickAndType(kCustomer, kCustomerId, u"12345"_s); // 617 at 5 %
    QCOMPARE(text(kEditAfter), u"48,766"_s);
    click(kBtnAccrue);

    QVERIFY(m_fixture->messages.messages().isEmpty());
    // 60,000 - 1,234 = 58,766. The form had predicted 48,766 from its stale balance, so this
    // figure can only have come from the answer.
    QCOMPARE(form(), (QStringList{{}, {}, {}, u"0"_s, u"58,766"_s, u"0"_s, u"58,766"_s}));
    QVERIFY(!m_pane->m_btnAccrue->isEnabled());
    QCOMPARE(m_pane->m_nCustomerNo, 0);
    QCOMPARE(m_pane->m_nPayMethod, 1);
    QVERIFY(m_pane->m_btnCash->isChecked() && !m_pane->m_btnCard->isChecked());
    // The session has to take the new balance too, as later checks and panes work from it.
    QCOMPARE(m_fixture->host.session.GetShop().nMileage, 58766);
    QTRY_VERIFY(edit(kEditCustomer)->hasFocus());

    QCOMPARE(shopBalance(), 60000 - 1234);
    // The customer gains 617 while the shop pays 1,234: twice the credit leaves the shop, and the
    // credit arrives once.
    QCOMPARE(customerBalance(kCustomer), customerBefore + 617);
    QCOMPARE(
        RefDb::Psql(u"SELECT points || ',' || shop_points FROM keld.mileage_transfers ORDER BY transfer_no "
                    "DESC LIMIT 1"_s),
        u"617,1234"_s);
    QCOMPARE(dbInt(u"SELECT count(*) FROM keld.partner_mileage_log"_s), entriesBefore + 1);
    // The list shows the new transfer at once.
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), listed + 1);
    // Column 5 holds the customer ID. Row 0 is the transfer just made, so the newest comes first.
    QCOMPARE(m_pane->m_wndReport->model()->index(0, 5).data().toString(), kCustomerId);

    // The next customer's credit is at the cash rate still, against the server's balance.
    edit(kEditAmount)->setText(u"12345"_s);
    // 58,766 - 1,234 = 57,532. The credit is worked out although no customer is picked; just the
    // button waits for one.
    QCOMPARE((QStringList{text(kEditCredit), text(kEditAfter)}), (QStringList{u"617"_s, u"57,532"_s}));
}

void TestChildPay::refusalKeepsForm_data()
{
    QTest::addColumn<int>("customer");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("setup"); // SQL run before the pane is made
    // No scripted answer here: the call goes through to the reference procedure, which refuses a
    // customer who is not this shop's.
    QTest::newRow("customer of another shop")
        << 201 << QString() << u"고객 정보를 찾을 수 없습니다."_s << QString();
    QTest::newRow("long refusal cut at 127") << kCustomer << u"refuse"_s << kRefusal << QString();
    // The reference procedure answers code 0 here: a refusal like any code but 1.
    QTest::newRow("code 0: the customer's balance would pass the limit")
        << kCustomer << QString() << u"고객 마일리지 한도를 넘습니다."_s
        << u"UPDATE keld.customers SET mileage = 2147483500 WHERE customer_no = %1"_s.arg(kCustomer);
}

void TestChildPay::refusalKeepsForm()
{
    QFETCH(int, customer);
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(QString, setup);
    if (!action.isEmpty())
        script(1, action);
    // For the limit row the customer starts at 2,147,483,500; another 370 would make
    // 2,147,483,870, past the 32-bit maximum of 2,147,483,647.
    if (!setup.isEmpty())
        RefDb::Psql(setup);
    makePane();
    pickAndType(customer, u"someone"_s, u"12345"_s);
    const QStringList before = form();
    const int transfersBefore = transfers();
    click(kBtnAccrue);
    QCOMPARE(m_fixture->messages.texts(), QStringList{message});
    QCOMPARE(form(), before);
    QCOMPARE(m_pane->m_nCustomerNo, customer);
    // The scripted refusal carries a balance of 1 in its row. The session must still say 50,000:
    // the balance of an answer counts only when the transfer was made.
    QCOMPARE(m_fixture->host.session.GetShop().nMileage, kDemoBalance);
    QCOMPARE(shopBalance(), kDemoBalance);
    QCOMPARE(transfers(), transfersBefore);
    QTRY_VERIFY(m_pane->m_btnAccrue->isEnabled()); // the clerk may try again
}

void TestChildPay::unknownOutcomeKeepsFormAndReloads_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("no row") << u"norow"_s;
    QTest::newRow("a row without a result code") << u"nocode"_s;
}

void TestChildPay::unknownOutcomeKeepsFormAndReloads()
{
    QFETCH(QString, action);
    // In both rows the recorder answers without calling the real transfer. The "nocode" row also
    // carries a balance of 1, which must not reach the session.
    script(1, action);
    makePane();
    pickAndType(kCustomer, kCustomerId, u"12345"_s);
    const QStringList before = form();
    // Attached after the pane is up, so a load while it opened is not counted and a reset seen
    // below belongs to the click.
    QSignalSpy resets(m_pane->m_wndReport->model(), &QAbstractItemModel::modelReset);
    click(kBtnAccrue);
    QCOMPARE(m_fixture->messages.texts(), QStringList{kUnknown});
    QCOMPARE(form(), before);
    QCOMPARE(m_fixture->host.session.GetShop().nMileage, kDemoBalance);
    QVERIFY(!resets.isEmpty()); // the transfer list was loaded again
    QTRY_VERIFY(m_pane->m_btnAccrue->isEnabled());
}

void TestChildPay::stoppedDatabaseSendsNothing()
{
    makePane();
    pickAndType(kCustomer, kCustomerId, u"12345"_s);
    const QStringList before = form();
    const RefDb::ServerGuard serverBack;
    RefDb::Stop();
    click(kBtnAccrue);
    // The database has to run again before the checks, since calls() and shopBalance() query it.
    RefDb::Start();
    const QList<Message> shown = m_fixture->messages.messages();
    QVERIFY(!shown.isEmpty());
    // Just the first box is checked, by its caption; its text and any further boxes are left open.
    QCOMPARE(shown.first().caption, u"진단 정보"_s);
    QCOMPARE(form(), before);
    QCOMPARE(m_fixture->host.session.GetShop().nMileage, kDemoBalance);
    QCOMPARE(calls(), 0);
    QCOMPARE(shopBalance(), kDemoBalance);
    QTRY_VERIFY(m_pane->m_btnAccrue->isEnabled());
}

void TestChildPay::oneActionSendsOneTransfer_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer"); // of every call: a refusal or an unknown outcome
    // Neither keeps the clerk from trying again, so every further click could send again.
    QTest::newRow("double click") << u"double"_s << u"norow"_s;
    QTest::newRow("space held down on the button") << u"held"_s << u"norow"_s;
    QTest::newRow("click queued during the call") << u"queued"_s << u"norow"_s;
    QTest::newRow("double click, refused") << u"double"_s << u"refuse"_s;
    QTest::newRow("click queued during the call, refused") << u"queued"_s << u"refuse"_s;
}

void TestChildPay::oneActionSendsOneTransfer()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    // The half second of the first call is the window in which further input arrives. The second
    // entry is there for a transfer that should not happen: it would get the same answer without
    // moving points, and would show as a second call and a second message.
    script(1, u"slow-"_s + answer);
    script(2, answer);
    makePane();
    pickAndType(kCustomer, kCustomerId, u"12345"_s);
    KitButton* button = m_pane->m_btnAccrue;
    const QPoint centre = button->rect().center();
    if (how == u"double") {
        // As the window system delivers a double click: press, release, press, double click, release.
        QTest::mousePress(button, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
        QTest::mousePress(button, Qt::LeftButton, {}, centre);
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(centre), button->mapToGlobal(QPointF(centre)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The event lives on the stack, so it is sent and handled at once; a posted event would
        // have to be on the heap.
        QApplication::sendEvent(button, &twice);
        QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    } else if (how == u"held") {
        button->setFocus();
        QTest::keyPress(button, Qt::Key_Space);
        // A held key arrives as release and press pairs marked as auto-repeat, the last argument.
        // They must not count as clicks; the unmarked release after the loop ends the one action.
        for (int repeat = 0; repeat < 5; ++repeat) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s, true);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s, true);
            QApplication::sendEvent(button, &release);
            QApplication::sendEvent(button, &press);
        }
        QTest::keyRelease(button, Qt::Key_Space);
    } else {
        // A click the window system delivers while the call runs: it waits in the queue.
        std::thread clicker([button, centre] {
            // 150 ms falls inside the half second the first call takes, so the second click is
            // queued while that call is still running.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const QPointF at(centre);
            // postEvent() may be called from another thread and takes ownership of the event,
            // which is why both are made with new.
            QCoreApplication::postEvent(button,
                                        new QMouseEvent(QEvent::MouseButtonPress, at, button->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                                button->mapToGlobal(at), Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
        });
        QTest::mouseClick(button, Qt::LeftButton, {}, centre);
        // A std::thread must be joined before it is destroyed, or the program terminates. After
        // the join both events have been posted.
        clicker.join();
    }
    // Has to come before the count: a queued click not yet delivered could not have made its
    // second call.
    QTest::qWait(50); // whatever is queued is delivered
    QTRY_VERIFY(button->isEnabled());
    QCOMPARE(calls(), 1);
    QCOMPARE(m_fixture->messages.texts(), QStringList{answer == u"refuse"_s ? kRefusal : kUnknown});
}

void TestChildPay::twoCountersNeverOverdraw()
{
#ifdef Q_OS_WIN
    QSKIP("the second counter is psql run in the background, which the Windows build's tests cannot start");
#endif
    // Another counter of the shop takes the whole balance while this one is about to transfer.
    RefDb::Psql(u"UPDATE keld.partners SET mileage = 2000 WHERE partner_id = 1001"_s);
    makePane();
    pickAndType(kCustomer, kCustomerId, u"20000"_s);
    // The 20,000 came to 600 points at the card rate. At 5 % it is 1,000, so the shop would pay
    // 2,000, its whole balance, and the form shows 0 left.
    click(kBtnCash); // 1,000 points at 5 %: the pane sees 2,000, enough
    QCOMPARE(text(kEditAfter), u"0"_s);
    QProcess other;
    // Each -c is a statement of its own in one psql session, so the transaction opened by BEGIN
    // stays open through the sleep until COMMIT. It calls the renamed function, past the recorder,
    // to give customer 102 1,000 points, which also costs the shop 2,000.
    other.start(qEnvironmentVariable("KELD_REFDB_SCRIPT"),
                {u"psql"_s, qEnvironmentVariable("KELD_REFDB_DIR"), u"-qAt"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s,
                 u"-c"_s, u"BEGIN"_s, u"-c"_s,
                 u"SELECT code FROM public.xf_real_transfer(10, 1001, 102, 1000)"_s, u"-c"_s,
                 u"SELECT pg_sleep(3)"_s, u"-c"_s, u"COMMIT"_s});
    QVERIFY(other.waitForStarted());
    other.closeWriteChannel();
    // The other counter's transfer is made and its transaction still open: the shop row is locked.
    QDeadlineTimer deadline(30000);
    // The query text is compared whole, so this polling statement does not match itself. Once the
    // sleep is listed, the transfer before it has finished. The loop gives up after 30 seconds or
    // when psql exits, and reports what psql wrote to its error output.
    while (dbInt(u"SELECT count(*) FROM pg_stat_activity WHERE query = 'SELECT pg_sleep(3)'"_s) != 1) {
        QVERIFY2(!deadline.hasExpired() && other.state() != QProcess::NotRunning,
                 other.readAllStandardError().constData());
        QTest::qWait(20);
    }
    click(kBtnAccrue); // waits for the other counter's transfer, then sees the new balance
    QVERIFY(other.waitForFinished(20000));
    QVERIFY2(other.exitCode() == 0, other.readAllStandardError().constData());
    // -qAt leaves bare values, so the first line that is not empty is the result code of the other
    // transfer; 1 means it was made.
    QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).first(),
             u"1"_s);
    // The form still showed enough for the transfer, so the refusal rests on the balance the other
    // counter left behind.
    QCOMPARE(m_fixture->messages.texts(), QStringList{u"현재 마일리지가 부족합니다."_s});
    // 2,000 less the one deduction of 2,000. A second transfer would have taken it to -2,000.
    QCOMPARE(shopBalance(), 0);
    QCOMPARE(customerBalance(102), 1500);
    QCOMPARE(text(kEditCustomer), kCustomerId); // the form keeps its values
}

void TestChildPay::keysPickTheCustomerUnderThem_data()
{
    QTest::addColumn<QString>("typed");
    // How often Down is pressed before Enter. The first press selects the first row, so n presses
    // pick the nth customer.
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("picked");
    QTest::newRow("three found, Down: the first") << u"4321-00"_s << 1 << u"baeksw"_s;
    QTest::newRow("three found, Down twice: the second") << u"4321-00"_s << 2 << u"seojw"_s;
    QTest::newRow("one found, Down: that one") << u"park77"_s << 1 << u"park77"_s;
}

void TestChildPay::keysPickTheCustomerUnderThem()
{
    // Every key goes where the window system sends it, the lookup and the transfer alike.
    QFETCH(QString, typed);
    QFETCH(int, downs);
    QFETCH(QString, picked);
    makePane();
    edit(kEditCustomer)->setFocus();
    TypeKeys(typed);
    PressKey(Qt::Key_Return);
    QVERIFY(m_pane->m_wndPicker.isVisible());
    for (int i = 0; i < downs; ++i)
        PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Return);
    QVERIFY(!m_pane->m_wndPicker.isVisible());
    QCOMPARE(text(kEditCustomer), picked);

    // The pane has the keys again, in the amount: a shortcut works and typing lands there.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&m_fixture->host));
    // Checked after the host is active again, because the application's focus widget is in
    // whichever window has the keys.
    QCOMPARE(QApplication::focusWidget(), edit(kEditAmount));
    const int before = transfers();
    TypeKeys(u"10000"_s);
    QCOMPARE(text(kEditAmount), u"10000"_s);
    // Plain Enter in the amount edit does nothing, see lookupNeedsTwoCharacters(); with Ctrl it
    // starts the transfer.
    PressKey(Qt::Key_Return, Qt::ControlModifier); // 적립
    QTRY_COMPARE(transfers(), before + 1);
    // Reads the customer of the newest transfer from the database, to show that the points went to
    // the one the keys picked and not just that his ID stood in the form.
    QCOMPARE(RefDb::Psql(u"SELECT c.customer_id FROM keld.mileage_transfers t JOIN keld.customers c "
                         "USING (customer_no) ORDER BY t.transfer_no DESC LIMIT 1"_s),
             picked);
    QVERIFY(m_fixture->messages.messages().isEmpty());
}

void TestChildPay::transferIsToldInThePane()
{
    makePane();
    QCOMPARE(m_pane->DoneText(), QString());
    pickAndType(kCustomer, kCustomerId, u"12345"_s);
    click(kBtnAccrue);
    QVERIFY(m_fixture->messages.messages().isEmpty()); // no box: a line in the pane
    // 12,345 at 3 % earns 370, and 50,000 - 740 = 49,260 is what the shop has left.
    const QString done = u"kimcs 고객에게 370P 적립했습니다.\n가맹점 잔액 49,260P"_s;
    QCOMPARE(m_pane->DoneText(), done);
    auto* line = Control<QLabel>(m_pane, kLabelDone);
    QVERIFY(line->isVisible());
    // Whole, beside the list, in a pane at its smallest; a long customer ID is cut to the line.
    const QSize smallest = TemplateMinimumSize(PayTemplate());
    // Height is measured for the text as laid out in the label and width for each line by itself,
    // so neither clipping nor an unwanted wrap goes unnoticed.
    QVERIFY(line->fontMetrics().boundingRect(line->contentsRect(), line->alignment(), done).height() <=
            line->contentsRect().height());
    for (const QString& shown : done.split(u'\n'))
        QVERIFY(line->fontMetrics().horizontalAdvance(shown) <= line->contentsRect().width());
    QVERIFY(line->geometry().right() < m_pane->m_wndReport->geometry().left());
    QVERIFY(line->geometry().bottom() < smallest.height());

    // It stays until the clerk's next action.
    m_pane->OnSearch();
    // A search just reloads the list, so the line stays; typing a customer, as below, begins the
    // next action and clears it.
    QCOMPARE(m_pane->DoneText(), done);
    edit(kEditCustomer)->setFocus();
    QTest::keyClicks(edit(kEditCustomer), u"k"_s);
    QCOMPARE(m_pane->DoneText(), QString());

    const QString longId = u"kang_very_long_customer_identif"_s; // 31 characters, as the search hands them on
    // 3 % of 100 is 3 points, the figure expected in the shortened line.
    pickAndType(108, longId, u"100"_s);
    click(kBtnAccrue);
    const QStringList lines = m_pane->DoneText().split(u'\n');
    QCOMPARE(lines.size(), 2);
    // The ID gives way, not the sentence: its start and an ellipsis remain, and the points are
    // still told in full.
    QVERIFY(lines.front().startsWith(u"kang_"_s) && lines.front().endsWith(u"… 고객에게 3P 적립했습니다."_s));
    QVERIFY(line->fontMetrics().horizontalAdvance(lines.front()) <= line->contentsRect().width());
    // Choosing a payment method counts as the clerk's next action too.
    click(kBtnCash);
    QCOMPARE(m_pane->DoneText(), QString());
}

int main(int argc, char** argv)
{
    // The application object has to exist before any widget is made and outlive them; the fixtures
    // are made and released inside qExec().
    QApplication app(argc, argv);
    TestChildPay test;
    // qExec() takes the command line, so single tests or rows can be named there, and returns 0
    // when nothing failed, which becomes the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childpay.moc"
