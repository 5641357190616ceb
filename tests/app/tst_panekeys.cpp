// One meaning per key: each key of the key table, pressed in each pane with the focus in each kind
// of field, does that one thing and nothing else. Ctrl+Enter is the pane's main action wherever
// the focus is in the pane (the lookup fields too), Enter in a lookup field looks up, Enter in the
// sign-in's password signs in; a key sent where the window system sends it.
#include "login/CChildLogin.h"
#include "pay/CChildPay.h"
#include "support/WindowFixture.h"
#include "support/WindowKeys.h"
#include "ui/DialogTemplate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// An address answer with a single item, handed to each WindowFixture, so the address lookups in
// the order pane have a result to show.
const QByteArray kOneAddress = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result>"
                               "<item><title>부산광역시 해운대구 우동 1408</title>"
                               "<localName_3>우동</localName_3><lng>129.125</lng><lat>35.125</lat>"
                               "</item></result>";

constexpr int kSignIn = 0;       // the section column's value for the sign-in, before anyone signed in
// Control IDs are unique within a pane, not across the window: 1028 is the state filter in the
// history pane but the Ctrl+2 button in the payment pane, and 1013 is the sign-in's ID field but
// the Delete button in the order pane. A field is therefore looked up through its pane.
constexpr int kList = 1011;      // every list pane's list
constexpr int kLookup = 1018;    // the payment pane's customer lookup
constexpr int kAmount = 1022;    // its amount
constexpr int kDeparture = 1032; // the order pane's fields
constexpr int kDestination = 1033;
constexpr int kPhone = 1034;
constexpr int kMemo = 1035;
// The two day fields have the same IDs in the panes that use them: the first day serves the
// payment, mileage and history rows.
constexpr int kFromDate = 1008;
constexpr int kToDate = 1009;
constexpr int kStateCombo = 1028; // the history pane's state filter

const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
// Keypad Enter arrives as Key_Enter with KeypadModifier, not as Key_Return, so a shortcut bound to
// one doesn't match the other by itself. That is why the table has rows of its own for the keypad.
const Qt::KeyboardModifiers kCtrlPad = Qt::ControlModifier | Qt::KeypadModifier;

// Runs a query that yields a single number. toInt() gives 0 for text that isn't a number, so an
// empty answer reads as 0.
int dbInt(const QString& sql)
{
    return RefDb::Psql(sql).toInt();
}

} // namespace

class TestPaneKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each data row, so a row starts with a new fixture
    // and leaves no window, focus or typed text to the next. The window itself is opened later, by
    // openAt().
    void init() { m_fx = std::make_unique<WindowFixture>(kOneAddress); }
    void cleanup() { m_fx.reset(); }

    void eachKeyInEachPane_data()
    {
        QTest::addColumn<int>("section"); // where the key is pressed
        QTest::addColumn<int>("focus");   // the control that has the focus then
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // An empty list is a check too: no named button anywhere in the window may be clicked.
        QTest::addColumn<QStringList>("pressed"); // the buttons the key presses, by control ID
        QTest::addColumn<bool>("looksUp");        // a picker opens with results
        QTest::addColumn<int>("shown");           // the section shown afterwards
        QTest::addColumn<int>("focusAfter");      // where the focus is afterwards; 0: not checked

        // Fills in what most rows share. A negative shown means the section doesn't change: a row
        // in kSectionPay expects kSectionPay afterwards, and a sign-in row, whose section is 0,
        // expects kSectionHome. The section keys and Alt+Home pass their target instead.
        const auto row = [](const char* name, int section, int focus, int key, Qt::KeyboardModifiers mods,
                            const QStringList& pressed, bool looksUp = false, int shown = -1,
                            int focusAfter = 0) {
            QTest::newRow(name) << section << focus << key << mods << pressed << looksUp
                                << (shown < 0 ? (section == kSignIn ? int(kSectionHome) : section) : shown)
                                << focusAfter;
        };
        const QStringList none;
        const QStringList login{u"1017"_s};
        // Enter in the ID presses nothing and moves on to the password, control 1014; in the
        // password the same key presses the sign-in button, 1017.
        row("sign-in: Enter in the ID", kSignIn, 1013, Qt::Key_Return, {}, none, false, -1, 1014);
        row("sign-in: Enter in the password", kSignIn, 1014, Qt::Key_Return, {}, login);
        row("sign-in: keypad Enter in the password", kSignIn, 1014, Qt::Key_Enter, Qt::KeypadModifier, login);
        row("sign-in: Ctrl+Enter in the ID", kSignIn, 1013, Qt::Key_Return, kCtrl, login);
        row("sign-in: keypad Ctrl+Enter in the password", kSignIn, 1014, Qt::Key_Enter, kCtrlPad, login);
        // F1 leads to the order section once signed in; before that it must press nothing and
        // leave the section at kSectionHome.
        row("sign-in: F1 before sign-in", kSignIn, 1013, Qt::Key_F1, {}, none);

        const QStringList submit{u"1002"_s};
        // The fields share one expectation, so the rows are made in a loop. The formatted name
        // lasts until the end of the statement, which is enough because newRow() keeps its own
        // copy.
        for (auto [name, field] :
             {std::pair{"departure", kDeparture}, std::pair{"destination", kDestination},
              std::pair{"phone", kPhone}, std::pair{"memo", kMemo}, std::pair{"list", kList}})
            row(qPrintable(u"orders: Ctrl+Enter in the %1"_s.arg(QLatin1String(name))), kSectionOrder, field,
                Qt::Key_Return, kCtrl, submit);
        row("orders: keypad Ctrl+Enter in the destination", kSectionOrder, kDestination, Qt::Key_Enter,
            kCtrlPad, submit);
        // Enter in either address field opens the picker and presses no button, which sets it
        // apart from Ctrl+Enter in the same field, where 1002 is pressed and no picker opens.
        row("orders: Enter in the departure", kSectionOrder, kDeparture, Qt::Key_Return, {}, none, true);
        row("orders: Enter in the destination", kSectionOrder, kDestination, Qt::Key_Return, {}, none, true);
        row("orders: keypad Enter in the destination", kSectionOrder, kDestination, Qt::Key_Enter,
            Qt::KeypadModifier, none, true);
        row("orders: Enter in the phone", kSectionOrder, kPhone, Qt::Key_Return, {}, none);
        row("orders: Enter in the memo", kSectionOrder, kMemo, Qt::Key_Return, {}, none);
        row("orders: F9 in the memo", kSectionOrder, kMemo, Qt::Key_F9, {}, {u"1010"_s});
        row("orders: Ctrl+D in the destination", kSectionOrder, kDestination, Qt::Key_D, kCtrl, {u"1045"_s});
        row("orders: Ctrl+Up in the memo", kSectionOrder, kMemo, Qt::Key_Up, kCtrl, {u"1044"_s});
        row("orders: Ctrl+Down in the memo", kSectionOrder, kMemo, Qt::Key_Down, kCtrl, {u"1043"_s});
        // Delete depends on the focus: in the memo it belongs to the text and presses nothing,
        // while in the list, in the next row, it presses 1013.
        row("orders: Delete in the memo", kSectionOrder, kMemo, Qt::Key_Delete, {}, none);
        row("orders: Delete in the list", kSectionOrder, kList, Qt::Key_Delete, {}, {u"1013"_s});
        // Ctrl+F presses no button; its whole effect is the focus, which leaves the list for the
        // pane's first search field, here the departure.
        row("orders: Ctrl+F in the list", kSectionOrder, kList, Qt::Key_F, kCtrl, none, false, -1,
            kDeparture);

        const QStringList accrue{u"1021"_s};
        for (auto [name, field] : {std::pair{"lookup", kLookup}, std::pair{"amount", kAmount},
                                   std::pair{"first day", kFromDate}, std::pair{"list", kList}})
            row(qPrintable(u"payment: Ctrl+Enter in the %1"_s.arg(QLatin1String(name))), kSectionPay, field,
                Qt::Key_Return, kCtrl, accrue);
        row("payment: keypad Ctrl+Enter in the lookup", kSectionPay, kLookup, Qt::Key_Enter, kCtrlPad,
            accrue);
        row("payment: Enter in the lookup", kSectionPay, kLookup, Qt::Key_Return, {}, none, true);
        row("payment: keypad Enter in the lookup", kSectionPay, kLookup, Qt::Key_Enter, Qt::KeypadModifier,
            none, true);
        row("payment: Enter in the amount", kSectionPay, kAmount, Qt::Key_Return, {}, none);
        row("payment: Ctrl+1 in the amount", kSectionPay, kAmount, Qt::Key_1, kCtrl, {u"1027"_s});
        row("payment: Ctrl+2 in the amount", kSectionPay, kAmount, Qt::Key_2, kCtrl, {u"1028"_s});
        row("payment: Ctrl+3 in the amount", kSectionPay, kAmount, Qt::Key_3, kCtrl, {u"1029"_s});
        row("payment: F9 in the lookup", kSectionPay, kLookup, Qt::Key_F9, {}, {u"1010"_s});
        row("payment: Ctrl+F in the list", kSectionPay, kList, Qt::Key_F, kCtrl, none, false, -1, kLookup);

        // The button F9 presses in the order and payment panes as well. In the mileage, coupon and
        // history panes it is also the main action, so Ctrl+Enter and F9 expect the same click.
        const QStringList search{u"1010"_s};
        for (auto [name, field] :
             {std::pair{"first day", kFromDate}, std::pair{"last day", kToDate}, std::pair{"list", kList}})
            row(qPrintable(u"mileage: Ctrl+Enter in the %1"_s.arg(QLatin1String(name))), kSectionMileage,
                field, Qt::Key_Return, kCtrl, search);
        row("mileage: Enter in the first day", kSectionMileage, kFromDate, Qt::Key_Return, {}, none);
        row("mileage: F9 in the last day", kSectionMileage, kToDate, Qt::Key_F9, {}, search);
        row("mileage: Ctrl+F in the list", kSectionMileage, kList, Qt::Key_F, kCtrl, none, false, -1,
            kFromDate);
        row("coupons: Ctrl+Enter in the list", kSectionCoupon, kList, Qt::Key_Return, kCtrl, search);
        row("coupons: Enter in the list", kSectionCoupon, kList, Qt::Key_Return, {}, none);
        row("coupons: F9 in the list", kSectionCoupon, kList, Qt::Key_F9, {}, search);
        for (auto [name, field] :
             {std::pair{"first day", kFromDate}, std::pair{"state", kStateCombo}, std::pair{"list", kList}})
            row(qPrintable(u"history: Ctrl+Enter in the %1"_s.arg(QLatin1String(name))), kSectionHistory,
                field, Qt::Key_Return, kCtrl, search);
        row("history: Enter in the state", kSectionHistory, kStateCombo, Qt::Key_Return, {}, none);
        row("history: F9 in the list", kSectionHistory, kList, Qt::Key_F9, {}, search);
        row("history: Ctrl+F in the list", kSectionHistory, kList, Qt::Key_F, kCtrl, none, false, -1,
            kFromDate);

        // The window's keys and the section keys, from every pane.
        row("window: Alt+Home", kSectionMileage, kFromDate, Qt::Key_Home, Qt::AltModifier, {u"1004"_s}, false,
            kSectionHome);
        // These buttons are found because the spies cover the whole window and not just the pane.
        // The section must stay as it was, which matters for Alt+F4 and F4: the first presses 2,
        // the second goes to the coupon section.
        row("window: Alt+F9", kSectionPay, kAmount, Qt::Key_F9, Qt::AltModifier, {u"3"_s});
        row("window: Alt+F10", kSectionOrder, kMemo, Qt::Key_F10, Qt::AltModifier, {u"4"_s});
        row("window: Alt+F4", kSectionCoupon, kList, Qt::Key_F4, Qt::AltModifier, {u"2"_s});
        // Five panes times five section keys give 25 rows, among them the key of the section
        // already shown, which must leave it in place. Each pane is paired with the field that has
        // the focus when the key comes.
        const std::pair<int, int> panes[]{{kSectionOrder, kMemo},
                                          {kSectionPay, kLookup},
                                          {kSectionMileage, kFromDate},
                                          {kSectionCoupon, kList},
                                          {kSectionHistory, kList}};
        const std::pair<int, int> sectionKeys[]{{Qt::Key_F1, kSectionOrder},
                                                {Qt::Key_F2, kSectionPay},
                                                {Qt::Key_F3, kSectionMileage},
                                                {Qt::Key_F4, kSectionCoupon},
                                                {Qt::Key_F5, kSectionHistory}};
        // The key codes of F1 to F5 are consecutive, so the difference gives the number in the
        // row's name: Key_F3 - Key_F1 + 1 is 3.
        for (auto [section, field] : panes)
            for (auto [key, target] : sectionKeys)
                row(qPrintable(u"section %1: F%2"_s.arg(section).arg(key - Qt::Key_F1 + 1)), section, field,
                    key, {}, none, false, target);
    }
    // Opens the row's pane, puts the focus in its field, starts watching the buttons, sends the
    // key, and then compares clicks, picker, section and focus with the row.
    void eachKeyInEachPane()
    {
        QFETCH(int, section);
        QFETCH(int, focus);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, pressed);
        QFETCH(bool, looksUp);
        QFETCH(int, shown);
        QFETCH(int, focusAfter);

        QWidget* pane = openAt(section);
        QVERIFY(pane);
        QWidget* field = Control(pane, focus);
        QVERIFY2(field, qPrintable(QString::number(focus)));
        field->setFocus(Qt::OtherFocusReason);
        // The focus may arrive a little later than the request. The key must not be sent before it
        // has, or another control would answer it.
        QTRY_COMPARE(QApplication::focusWidget(), field);

        // The spies are made after openAt(), so clicks made while signing in and showing the pane
        // aren't counted. QSignalSpy can't be copied, hence the pointers. A button without an
        // object name is left out, since the rows name buttons by their ID.
        std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> clicks;
        for (QAbstractButton* button : m_dlg->findChildren<QAbstractButton*>())
            if (!button->objectName().isEmpty())
                clicks.emplace_back(button->objectName(),
                                    std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
        // Lists the buttons clicked so far, in the order findChildren() gave them and not in the
        // order of the clicks; a button appears once however often it was clicked.
        const auto clicked = [&clicks] {
            QStringList names;
            for (const auto& [name, spy] : clicks)
                if (!spy->isEmpty())
                    names << name;
            return names;
        };

        PressKey(Qt::Key(key), modifiers);
        if (!pressed.isEmpty())
            QTRY_COMPARE(clicked(), pressed); // a button's key clicks it a moment later
        QTest::qWait(200);                    // and nothing else comes after
        // Compared again after the pause, so a second button clicked late fails the row, as does a
        // first click where none is expected.
        QCOMPARE(clicked(), pressed);
        QCOMPARE(pickerShows(), looksUp);
        QCOMPARE(m_dlg->Section(), shown);
        if (focusAfter)
            QCOMPARE(QApplication::focusWidget(), Control(pane, focusAfter));
    }

    // After a transfer the form waits for the next customer: Ctrl+Enter there transfers nothing
    // again, looks nobody up, shows no box and leaves the line that tells of the transfer; the
    // amount is empty, so the next amount is what is typed.
    void ctrlEnterAfterTransfer()
    {
        // openAt() returns null when the window or the sign-in fails; the cast keeps it null, and
        // the next line ends the test.
        auto* pay = static_cast<CChildPay*>(openAt(kSectionPay));
        QVERIFY(pay);
        // The later counts are compared with this one, so transfers already in the database don't
        // matter.
        const int transfers = dbInt(u"SELECT count(*) FROM keld.mileage_transfers"_s);
        Control(pay, kAmount)->setFocus();
        TypeKeys(u"10000"_s);
        PressKey(Qt::Key_Return, kCtrl);
        QTRY_COMPARE(dbInt(u"SELECT count(*) FROM keld.mileage_transfers"_s), transfers + 1);
        // Kept so that the text can be compared after the extra key presses; it must be non-empty,
        // or that comparison would prove nothing.
        const QString done = pay->DoneText();
        QVERIFY(!done.isEmpty());
        // Waits until the form has handed the focus to the lookup, so the presses below land where
        // a clerk's next keys would.
        QTRY_COMPARE(QApplication::focusWidget(), Control(pay, kLookup));
        // Pressed twice, with a pause after each, so that a delayed transfer, picker or box has
        // time to show before the checks.
        for (int press = 0; press < 2; ++press) {
            PressKey(Qt::Key_Return, kCtrl);
            QTest::qWait(200);
        }
        QCOMPARE(m_fx->messages.texts(), QStringList{});
        QCOMPARE(pay->DoneText(), done);
        QVERIFY(!pickerShows());
        QCOMPARE(dbInt(u"SELECT count(*) FROM keld.mileage_transfers"_s), transfers + 1);
        auto* amount = Control<QLineEdit>(pay, kAmount);
        QCOMPARE(amount->text(), QString());
        amount->setFocus();
        TypeKeys(u"2000"_s);
        // Exactly 2000, with nothing left of the 10000 typed before: a remainder in the field
        // would make the next transfer a different amount.
        QCOMPARE(amount->text(), u"2000"_s);
    }

private:
    // The window with the sign-in filled in (kSignIn), or signed in with the pane of section shown:
    // the payment pane with baeksw picked and nothing typed yet. Returns the pane.
    QWidget* openAt(int section)
    {
        if (!m_fx->Open())
            return nullptr;
        // A borrowed pointer: the fixture owns the window, so m_dlg is good until cleanup() resets
        // the fixture, and openAt() sets it anew for the next row.
        m_dlg = m_fx->dlg.get();
        // Both fields are filled but nothing is pressed, so it is the row's own key that signs in
        // or doesn't.
        if (section == kSignIn) {
            Control<QLineEdit>(m_dlg->LoginPane(), 1013)->setText(u"demoshop"_s);
            Control<QLineEdit>(m_dlg->LoginPane(), 1014)->setText(u"demo1234"_s);
            return m_dlg->LoginPane();
        }
        if (!m_fx->SignInAndShow(section))
            return nullptr;
        SectionPane* pane = m_dlg->Pane(section);
        if (auto* pay = qobject_cast<CChildPay*>(pane)) {
            // The customer's number and phone are read from the database in one line, as
            // number|phone, and split at the bar. value() yields an empty string for a part that
            // isn't there, so a customer not found gives number 0 and no phone.
            const QStringList customer =
                RefDb::Psql(
                    u"SELECT customer_no || '|' || phone FROM keld.customers WHERE customer_id = 'baeksw'"_s)
                    .split(u'|');
            const CObjCustomer picked{customer.value(0).toInt(), customer.value(1), u"baeksw"_s};
            // Hands the customer to the pane directly, without opening the picker, so
            // pickerShows() later reports what the tested key did.
            pay->OnCustomerPicked(&picked);
        } else if (section == kSectionOrder) {
            // Gives Enter in the destination something to look up; the memo and phone are left as
            // the pane shows them.
            Control<QLineEdit>(pane, kDestination)->setText(u"haeundae"_s);
        }
        return pane;
    }
    bool pickerShows() const { return m_fx->ShownPicker() != nullptr; }

    std::unique_ptr<WindowFixture> m_fx;
    CKELDDlg* m_dlg = nullptr;
};

QTEST_MAIN(TestPaneKeys)
#include "tst_panekeys.moc"
