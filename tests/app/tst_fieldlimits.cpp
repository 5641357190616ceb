// Every text field takes no more than the database keeps of it, and a paste past that tells the
// clerk: each field of the sign-in, the order form and the payment form, pasted into as a clerk
// pastes; the memo of an order goes on to the database as the field shows it.
#include "db/TextLimits.h"
#include "login/CChildLogin.h"
#include "support/WindowFixture.h"
#include "support/WindowKeys.h"
#include "ui/DialogTemplate.h"
#include "ui/EditLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

// Drives a real window through the clipboard and the keyboard, so a limit is tested where a clerk
// would meet it. The data-driven test opens the pane that holds the field, pastes ten characters
// too many, then compares the text kept and the message shown. The memo test goes further: it
// submits the order and reads the stored length back from the database. Both need the field to
// hold the focus before the paste key is sent.
class TestFieldLimits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init and cleanup around each data row, so no sign-in, field text or recorded
    // message carries over to the next.
    void init() { m_fx = std::make_unique<WindowFixture>(QByteArray()); }
    void cleanup() { m_fx.reset(); }

    void pasteLongerIsTold_data()
    {
        QTest::addColumn<int>("section"); // 0: the sign-in
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("name");
        QTest::newRow("sign-in ID") << 0 << 1013 << kMaxLoginIdChars << u"아이디"_s;
        QTest::newRow("sign-in password") << 0 << 1014 << kMaxPasswordChars << u"비밀번호"_s;
        QTest::newRow("departure") << int(kSectionOrder) << 1032 << kMaxAddressChars << u"출발지"_s;
        QTest::newRow("destination") << int(kSectionOrder) << 1033 << kMaxAddressChars << u"도착지"_s;
        QTest::newRow("contact phone") << int(kSectionOrder) << 1034 << kMaxPhoneChars << u"연락처"_s;
        QTest::newRow("memo") << int(kSectionOrder) << 1035 << kMaxMemoChars << u"메모"_s;
        QTest::newRow("customer lookup") << int(kSectionPay) << 1018 << 63 << u"고객조회"_s;
        QTest::newRow("amount") << int(kSectionPay) << 1022 << 15 << u"결제 금액"_s;
    }
    void pasteLongerIsTold()
    {
        QFETCH(int, section);
        QFETCH(int, field);
        QFETCH(int, limit);
        QFETCH(QString, name);
        QVERIFY(m_fx->Open());
        QWidget* pane = m_fx->dlg->LoginPane();
        // Section 0 stays on the sign-in pane, which has to be tested before anyone signs in.
        if (section) {
            QVERIFY(m_fx->SignInAndShow(section));
            pane = m_fx->dlg->Pane(section);
        }
        auto* edit = Control<QLineEdit>(pane, field);
        QVERIFY(edit);
        edit->clear();
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QString pasted;
        // Adds one digit per pass. With limit 15 the paste is 25 digits, and the field must keep
        // the first 15, 012345678901234; the running digits would expose a cut at the wrong end.
        for (int i = 0; pasted.size() < limit + 10; ++i)
            pasted += QString::number(i % 10);
        QGuiApplication::clipboard()->setText(pasted);
        PressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), pasted.left(limit));
        // Comparing the whole list also fails on a second message.
        QTRY_COMPARE(m_fx->messages.texts(), QStringList{EditLimitText(name, limit)});
    }

    void memoPastedLongerGoesAsShown()
    {
        QVERIFY(m_fx->Open());
        QVERIFY(m_fx->SignInAndShow(kSectionOrder));
        QWidget* order = m_fx->dlg->Pane(kSectionOrder);
        auto* memo = Control<QLineEdit>(order, 1035);
        memo->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), memo);
        // One UTF-16 unit but three UTF-8 bytes each, so a limit counted in bytes would show up in
        // the stored length.
        QGuiApplication::clipboard()->setText(QString(1100, u'메'));
        PressKey(Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(m_fx->messages.texts().size(), 1);
        // Drops the paste notice so that the next comparison sees the order confirmation alone.
        m_fx->messages.clear();
        PressKey(Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(m_fx->messages.texts(), QStringList{u"접수 되었습니다. 잠시만 기다려 주세요."_s});
        // Runs only after the confirmation has appeared; the highest order_no is taken as the
        // order just placed.
        QCOMPARE(RefDb::Psql(u"SELECT char_length(memo) FROM keld.orders ORDER BY order_no DESC LIMIT 1"_s),
                 u"1023"_s);
    }

private:
    std::unique_ptr<WindowFixture> m_fx;
};

QTEST_MAIN(TestFieldLimits)
#include "tst_fieldlimits.moc"
