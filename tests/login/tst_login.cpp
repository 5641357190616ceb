// Sign-in against the reference database, and the remembered ID and password.
//
// Run twice by CTest: under support/with-keyring (KELD_TEST_KEYRING=1: a Secret Service of its own
// on a throwaway home folder) and with a session bus that does not exist (KELD_TEST_NO_STORE=1).
#include "app/CKELDDlg.h"
#include "base/Settings.h"
#include "db/CDbQuery.h"
#include "login/CChildLogin.h"
#include "login/SecretStore.h"
#include "login/SignInCall.h"
#include "login/SignInMemory.h"
#include "session/Session.h"
#include "support/TestSupport.h"
#include "ui/DialogTemplate.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <utility>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// Numbers by which Control finds the fields of the login pane. They have to match the pane's own
// numbering, or the tests look up the wrong control.
constexpr int kEditId = 1013;
constexpr int kEditPassword = 1014;
constexpr int kCheckSaveId = 1015;
constexpr int kCheckSavePassword = 1016;
constexpr int kBtnLogin = 1017;

const QString kDemoId = u"demoshop"_s;
// The apostrophe also puts the quoting to the test wherever this password travels, and the first
// part, "Kanari", is distinctive enough to be searched for alone when a text may have been cut.
const QString kCanary = u"Kanari-Q7x9'pw"_s; // a password to look for on disk
const QString kNoStoreText = u"비밀번호 저장소를 사용할 수 없어 비밀번호를 기억할 수 없습니다."_s;
const QString kRefusedText = u"아이디 또는 비밀번호가 올바르지 않습니다."_s;
const QString kLeftText =
    u"비밀번호 저장소에서 저장된 비밀번호를 지우지 못했습니다. 비밀번호가 저장소에 남아 있을 수 있습니다."_s;

// A credential store of the test's own, whose answers can be made to fail.
enum class StoreFault
{
    None,
    Write,  // writes fail
    Remove, // removals fail
    All,    // no store answers
};

// Lives apart from the store object, because each simulated start gets a new TestStore. Sharing
// this state lets the entries outlast a start and lets the test change the fault while the pane
// holds the store.
struct StoreState
{
    QHash<QString, QString> entries;
    StoreFault fault = StoreFault::None;
};

// Keeps the entries in memory and answers Unavailable for the operations that the current fault
// covers. The fault is looked up at each call, so changing the shared state takes effect at once.
class TestStore final : public ISecretStore
{
public:
    explicit TestStore(std::shared_ptr<StoreState> state) : m_state(std::move(state)) {}
    SecretStatus Read(const QString& key, QString& value) override
    {
        // Reading breaks down under All alone. With Write or Remove an earlier password can still
        // be read.
        if (m_state->fault == StoreFault::All)
            return SecretStatus::Unavailable;
        // A missing key leaves an empty value, and the status tells it apart from a stored empty
        // text.
        value = m_state->entries.value(key);
        return m_state->entries.contains(key) ? SecretStatus::Ok : SecretStatus::NotFound;
    }
    SecretStatus Write(const QString& key, const QString& value) override
    {
        if (m_state->fault == StoreFault::Write || m_state->fault == StoreFault::All)
            return SecretStatus::Unavailable;
        m_state->entries.insert(key, value);
        return SecretStatus::Ok;
    }
    SecretStatus Remove(const QString& key) override
    {
        // Leaves before the entry is touched, so a failed removal keeps the password in the store.
        // That is what the "left" column of untickRemovesThePassword looks for.
        if (m_state->fault == StoreFault::Remove || m_state->fault == StoreFault::All)
            return SecretStatus::Unavailable;
        m_state->entries.remove(key);
        // Removing a key that was not there counts as success too.
        return SecretStatus::Ok;
    }

private:
    std::shared_ptr<StoreState> m_state;
};

// One successful sign-in: "비밀번호 저장" ticked or not, what the store does, what the clerk is told.
struct StoreStep
{
    bool savePassword = false;
    StoreFault fault = StoreFault::None;
    // The texts of the boxes in the order they open; an empty list means that no box may appear.
    QStringList told;
};

// An unset variable reads as 0, so a plain run without the wrapper script counts as neither a
// keyring run nor a no-store run.
bool keyringRun()
{
    return qEnvironmentVariableIntValue("KELD_TEST_KEYRING") == 1;
}
bool noStoreRun()
{
    return qEnvironmentVariableIntValue("KELD_TEST_NO_STORE") == 1;
}

// Builds an SQL literal by doubling the apostrophes: o'brien becomes 'o''brien'. The text is
// copied first because replace changes the string it is called on.
QString sqlText(const QString& text)
{
    return u'\'' + QString(text).replace(u"'"_s, u"''"_s) + u'\'';
}

// The SQL function answers with a boolean, which psql prints as t. A failed comparison leaves just
// this helper: the test is marked as failed, but the caller runs on.
void setPassword(const QString& id, const QString& password)
{
    QCOMPARE(RefDb::Psql(u"select set_partner_password(%1, %2)"_s.arg(sqlText(id), sqlText(password))),
             u"t"_s);
}

// Serves both for what is typed in and for what a new window shows, so one comparison covers both
// texts and both ticks.
struct Fields
{
    QString id;
    QString password;
    bool saveId = false;
    bool savePassword = false;
    bool operator==(const Fields&) const = default;
};

QString describe(const Fields& f)
{
    return u"id=%1 password=%2 ticks=%3,%4"_s.arg(f.id, f.password).arg(f.saveId).arg(f.savePassword);
}

} // namespace

namespace QTest {
// Lets QCOMPARE print two differing Fields in words, such as id=demoshop password= ticks=1,0. Qt
// Test frees the returned text itself, so it has to be a copy made with qstrdup.
template <> char* toString(const Fields& f)
{
    return qstrdup(qPrintable(describe(f)));
}
} // namespace QTest

// A test plays one or more program starts: open makes the window, enter and clickLogin act as the
// clerk, and the settings and the credential store are all that passes from one start to the next.
// init and cleanup run around each row of data.
class TestLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void tooShort_data();
    void tooShort();
    void signInFillsTheShop();
    void refused_data();
    void refused();
    void apostropheInId();
    void trailingResultsLeaveTheShop();
    void passwordNeverShown_data();
    void passwordNeverShown();
    void passwordNotInServerViews_data();
    void passwordNotInServerViews();
    void enterAndEscapeDoNothing_data();
    void enterAndEscapeDoNothing();
    void checkBoxCaptions();

    void remembered_data();
    void remembered();
    void plainPasswordMoved_data();
    void plainPasswordMoved();
    void untickRemovesThePassword_data();
    void untickRemovesThePassword();

    void noStoreSignIn();
    void noStorePlainPassword();

private:
    CChildLogin* open();
    Fields shown() const;
    void enter(const Fields& f);
    void clickLogin();
    void verifyNoPlainPassword(const QString& password);
    QString storedPassword(SecretStatus* status = nullptr);

    // A number rather than a bool, so it compares directly with the 0 and 1 of the data tables.
    // Before the first open there is no session, which counts as not signed in.
    int signedIn() const { return m_session && m_session->IsSignedIn() ? 1 : 0; }

    std::unique_ptr<FreshSettings> m_settings;
    std::unique_ptr<MessageRecorder> m_messages;
    MessageHandler m_recorder; // the recorder's handler, called after noting the cursor
    // One entry for each box opened, true if the wait cursor was showing. Comparing it with a list
    // therefore checks the number of boxes as well.
    QList<bool> m_waitAtBox;
    // Declared before the window, which refers to it: members are destroyed in reverse order, so
    // the window goes first.
    std::unique_ptr<Session> m_session;
    std::unique_ptr<CKELDDlg> m_dlg;
};

void TestLogin::init()
{
    // The no-store run takes the noStore cases only; the cases of the remembered password need
    // the keyring run.
    const QByteArray function = QTest::currentTestFunction();
    const bool noStoreCase = function.startsWith("noStore");
    // The name decides: in the no-store run tooShort is skipped, and in the other run
    // noStoreSignIn is. A new case for the run without a store must therefore start with
    // "noStore".
    if (noStoreRun() != noStoreCase)
        QSKIP(noStoreCase ? "runs as tst_login_nostore" : "runs in tst_login");
    // These two read the platform's store itself. untickRemovesThePassword brings its own
    // TestStore and so can do without the keyring.
    if ((function == "remembered" || function == "plainPasswordMoved") && !keyringRun())
        QSKIP("needs a Secret Service: run through tests/support/with-keyring");
    m_settings = std::make_unique<FreshSettings>();
    RefDb::Reset();
    RefDb::UseInSettings();
    m_messages = std::make_unique<MessageRecorder>();
    // Whether the wait cursor was showing when each box opened, then the recorder's turn.
    m_waitAtBox.clear();
    // The recorder has to be in place by now, because the handler handed back here is the one that
    // this handler passes each message on to. In the other order the tests would find no messages
    // recorded.
    m_recorder = SetMessageHandler([this](const Message& m) {
        m_waitAtBox << (QGuiApplication::overrideCursor() != nullptr);
        return m_recorder(m);
    });
}

// Takes things down in the reverse order of their making. The window goes first, while its
// session, the message handler and the settings are still there.
void TestLogin::cleanup()
{
    m_dlg.reset();
    // The keyring lasts for the whole run, so a password kept by one row would otherwise be found
    // by the next.
    if (keyringRun())
        PlatformSecretStore(u"CKELDApp"_s)->Remove(PasswordSecretKey());
    // Puts the recorder's handler back before the recorder is destroyed, and empties m_recorder in
    // the same step. It is empty if init did not get as far as setting a handler, and then there
    // is nothing to put back.
    if (m_recorder)
        SetMessageHandler(std::exchange(m_recorder, {}));
    m_messages.reset();
    m_settings.reset();
}

// Stands for a new start of the program, with a new session and a new window. The old window must
// go before its session is replaced, as it holds a reference to it. The pane returned belongs to
// the window, so it is valid until the next open or cleanup.
CChildLogin* TestLogin::open()
{
    m_dlg.reset();
    m_session = std::make_unique<Session>();
    m_dlg = std::make_unique<CKELDDlg>(*m_session);
    return m_dlg->LoginPane();
}

Fields TestLogin::shown() const
{
    CChildLogin* login = m_dlg->LoginPane();
    return {Control<QLineEdit>(login, kEditId)->text(), Control<QLineEdit>(login, kEditPassword)->text(),
            Control<QCheckBox>(login, kCheckSaveId)->isChecked(),
            Control<QCheckBox>(login, kCheckSavePassword)->isChecked()};
}

// Sets the fields directly, without key presses, and replaces whatever the start had filled in
// from the remembered values.
void TestLogin::enter(const Fields& f)
{
    CChildLogin* login = m_dlg->LoginPane();
    Control<QLineEdit>(login, kEditId)->setText(f.id);
    Control<QLineEdit>(login, kEditPassword)->setText(f.password);
    Control<QCheckBox>(login, kCheckSaveId)->setChecked(f.saveId);
    Control<QCheckBox>(login, kCheckSavePassword)->setChecked(f.savePassword);
}

// Presses the button with the mouse, since Enter must not sign in. The tests look at the outcome
// right after this returns, so the sign-in has to be finished by then.
void TestLogin::clickLogin()
{
    QTest::mouseClick(Control<QAbstractButton>(m_dlg->LoginPane(), kBtnLogin), Qt::LeftButton);
}

// Asks the platform's store directly, past the login pane. An empty result can mean no entry or no
// answer; callers who need to know which pass a status.
QString TestLogin::storedPassword(SecretStatus* status)
{
    QString value;
    const SecretStatus s = PlatformSecretStore(u"CKELDApp"_s)->Read(PasswordSecretKey(), value);
    if (status)
        *status = s;
    return s == SecretStatus::Ok ? value : QString();
}

void TestLogin::verifyNoPlainPassword(const QString& password)
{
    QByteArray all = m_settings->allFileContents();
    if (keyringRun()) {
        // The throwaway home holds the keyring files and anything else a library wrote.
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
    }
    QVERIFY(!all.contains(password.toUtf8()));
    // Qt keeps text as UTF-16, so a library could have written it that way, where a UTF-8 search
    // misses it. There are two bytes to a unit: the 14 characters of kCanary make a pattern of 28
    // bytes.
    const QByteArray utf16(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    QVERIFY(!all.contains(utf16));
}

// --- the sign-in ---------------------------------------------------------------------------------

void TestLogin::tooShort_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    const QString idText = u"아이디를 입력해 주세요."_s;
    const QString pwText = u"비밀번호를 입력해 주세요."_s;
    QTest::newRow("one-character ID") << u"d"_s << u"demo1234"_s << idText << kEditId;
    QTest::newRow("empty ID") << QString() << u"demo1234"_s << idText << kEditId;
    // One character, though three bytes in UTF-8: the minimum length has to be counted in
    // characters.
    QTest::newRow("one Korean character") << u"가"_s << u"demo1234"_s << idText << kEditId;
    QTest::newRow("one-character password") << kDemoId << u"d"_s << pwText << kEditPassword;
    // Both fields break the rule, yet just the ID's message may appear, and the focus goes to the
    // ID.
    QTest::newRow("both short: the ID first") << u"d"_s << u"d"_s << idText << kEditId;
}

void TestLogin::tooShort()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(int, focus);
    open();
    // Both boxes are ticked so that the settings check at the end means something: a sign-in
    // stopped this early must not save them.
    enter({id, password, true, true});
    clickLogin();
    // One box only: no call went out (a refused call would add "로그인 실패"); no wait cursor over it.
    QCOMPARE(m_messages->texts(), QStringList{message});
    QCOMPARE(m_messages->messages()[0].icon, MessageIcon::Warning);
    QCOMPARE(m_waitAtBox, QList<bool>{false});
    QCOMPARE(m_dlg->focusWidget(), Control(m_dlg->LoginPane(), focus));
    QCOMPARE(signedIn(), 0);
    QVERIFY(m_dlg->LoginPane()->isVisibleTo(m_dlg.get()));
    // An invalid QVariant means that the value was never written, which is stricter than finding a
    // 0.
    QCOMPARE(SettingValue(u"CHECK_ID"_s), QVariant());
}

void TestLogin::signInFillsTheShop()
{
    // Distinct values in every column, so that a swapped column shows; an address longer than
    // the 63 characters the client keeps.
    const QString address = u"부산광역시 부산진구 서면로 68 "_s + QString(60, u'가');
    RefDb::Psql(
        u"update partners set name = '서면 한우마을', owner_name = '김민수', biz_no = '605-81-12345', "
        "pos_x = 4059201, pos_y = 2157702, phone = '0518081234', mileage = 12345, address = %1, "
        "cash_rate = 1.5, card_rate = 2.25, mileage_rate = 3.75, rate4 = 4.5 where login_id = 'demoshop'"_s
            .arg(sqlText(address)));
    open();
    enter({kDemoId, u"demo1234"_s, false, false});
    clickLogin();

    QCOMPARE(m_messages->texts(), QStringList{});
    QCOMPARE(signedIn(), 1);
    const Shop& shop = m_session->GetShop();
    QCOMPARE(shop.nPartnerId, 1001);
    QCOMPARE(shop.strExtra1, u"서면 한우마을"_s);
    QCOMPARE(shop.strExtra2, u"김민수"_s);
    QCOMPARE(shop.strExtra3, u"605-81-12345"_s);
    QCOMPARE(shop.nGroupId, 10);
    QCOMPARE(shop.strExtra4, u"부산 본부"_s);
    QCOMPARE(shop.nPosX, 4059201);
    QCOMPARE(shop.nPosY, 2157702);
    QCOMPARE(shop.strPhone, u"0518081234"_s);
    QCOMPARE(shop.nMileage, 12345);
    // The address is 18 characters plus 60 times 가, so 78 in all. What remains is the 18 and the
    // first 45 of the 60.
    QCOMPARE(shop.strAddress, address.left(63));
    QCOMPARE(shop.fCashRate, 1.5f);
    QCOMPARE(shop.fCardRate, 2.25f);
    QCOMPARE(shop.fMileageRate, 3.75f);
    QCOMPARE(shop.fRate4, 4.5f);

    // The pane is gone for good and the window shows its section buttons.
    QVERIFY(!m_dlg->LoginPane()->isVisibleTo(m_dlg.get()));
    QCOMPARE(m_dlg->Section(), kSectionHome);
    for (int id : {1000, 1001, 1002, 1003})
        QVERIFY(Control(m_dlg.get(), id)->isVisibleTo(m_dlg.get()));
    // The pane that held the focus is hidden now, so the focus must have moved to the window
    // itself.
    QCOMPARE(m_dlg->focusWidget(), m_dlg.get());
}

void TestLogin::refused_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");
    // A wrong password and an unknown ID get the same text, so the answer does not give away which
    // IDs exist.
    QTest::newRow("wrong password") << kDemoId << u"demo12345"_s << kRefusedText;
    QTest::newRow("unknown ID") << u"nobody"_s << u"demo1234"_s << kRefusedText;
    QTest::newRow("shop switched off")
        << u"closedshop"_s << u"closed-pw"_s << u"사용이 중지된 가맹점입니다. 본사로 문의해 주세요."_s;
}

void TestLogin::refused()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    // Gives the switched-off shop a password that the test knows. The sign-in is then right in
    // every other way, and being switched off is the one reason left to refuse it.
    setPassword(u"closedshop"_s, u"closed-pw"_s);
    open();
    enter({id, password, true, false});
    clickLogin();

    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(m_messages->messages()[0].caption, u"로그인 실패"_s);
    QCOMPARE(m_messages->messages()[0].text, refusal);
    QCOMPARE(m_messages->messages()[0].icon, MessageIcon::Warning);
    QCOMPARE(m_waitAtBox, QList<bool>{false});
    QCOMPARE(signedIn(), 0);
    QVERIFY(m_dlg->LoginPane()->isVisibleTo(m_dlg.get()));
    // 1000 is one of the section buttons that a successful sign-in brings up; it must stay hidden
    // here.
    QVERIFY(!Control(m_dlg.get(), 1000)->isVisibleTo(m_dlg.get()));
    QCOMPARE(shown(), (Fields{id, password, true, false})); // ready for another try
}

// Both the ID and the password hold an apostrophe. Pasted into the call unescaped, either one
// would end its literal early and the sign-in could not succeed.
void TestLogin::apostropheInId()
{
    const QString id = u"o'brien"_s;
    RefDb::Psql(u"update partners set login_id = %1 where partner_id = 1002"_s.arg(sqlText(id)));
    setPassword(id, kCanary);
    open();
    enter({id, kCanary, false, false});
    clickLogin();
    QCOMPARE(m_messages->texts(), QStringList{});
    QCOMPARE(m_session->GetShop().nPartnerId, 1002);
}

void TestLogin::trailingResultsLeaveTheShop()
{
    // A result set after the shop's row (a procedure may answer with more than one) is read past
    // for the output text, never into the shop: the row of a shop 2002 after it changes nothing.
    CDbQuery query(
        u"xf_Login_Check_Partner('demoshop','demo1234'); SELECT '2002', '가짜', '', '', 99, '', 1, 2, "
        "'0100000000', 999999, '', 1, 1, 1, 1 --"_s);
    Shop shop;
    QVERIFY(ReadShop(query, shop));
    // The second row differs in each value checked here (2002, 99, 가짜, 999999), so reading on into
    // it would show up whichever field it reached.
    QCOMPARE(shop.nPartnerId, 1001);
    QCOMPARE(shop.nGroupId, 10);
    QCOMPARE(shop.strExtra1, u"서면 한우마을"_s);
    // Taken from the database because this test does not set the mileage itself.
    QCOMPARE(shop.nMileage, RefDb::Psql(u"select mileage from partners where partner_id = 1001"_s).toInt());
}

void TestLogin::passwordNeverShown_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("password");
    // The procedure is there but may not be called, so the server refuses before the password is
    // looked at, and the error comes from the server and not from the check.
    QTest::newRow("procedure not allowed")
        << u"revoke execute on function public.xf_login_check_partner(text, text) from keld_client"_s
        << kCanary;
    // A server that quotes the arguments in its error.
    const QString echoing =
        u"drop function public.xf_login_check_partner(text, text); "
        "create function public.xf_login_check_partner(p_id text, p_pw text) "
        "returns table (result text) language plpgsql as $$ begin "
        "raise exception 'cannot check % with %', p_id, p_pw; end $$; "
        "grant execute on function public.xf_login_check_partner(text, text) to \"Narev\""_s;
    QTest::newRow("server echoes the arguments") << echoing << kCanary;
    // Longer than any cut, with an emoji where the call text once cut it in half.
    QString pasted;
    // Adds the 14 characters 73 times, which makes exactly 1022. The emoji then takes units 1022
    // and 1023 as a surrogate pair, and a cut after 1023 units would split it.
    while (pasted.size() < 1022)
        pasted += kCanary;
    QTest::newRow("server echoes a pasted long password")
        << echoing << pasted.left(1022) + u"\U0001F600"_s + pasted;
}

void TestLogin::passwordNeverShown()
{
    QFETCH(QString, sql);
    QFETCH(QString, password);
    RefDb::Psql(sql);
    open();
    enter({kDemoId, password, false, true});
    clickLogin();

    const auto messages = m_messages->messages();
    // At least the server's diagnostics and then the failed sign-in. The number is left open
    // because an error may bring more than one diagnostic box.
    QVERIFY(messages.size() >= 2);
    // Looks for the whole password and for its first part, since a shortened message could hold
    // just the beginning.
    for (const auto& m : messages)
        QVERIFY2(!m.text.contains(kCanary) && !m.text.contains(u"Kanari"_s), qPrintable(m.text));
    QCOMPARE(messages.first().caption, u"진단 정보"_s);
    // The call is shown with a placeholder for each argument, so the text can name the procedure
    // without the values.
    QVERIFY2(messages.first().text.startsWith(u"{ call xf_Login_Check_Partner(?,?,?)} SQLSTATE:"_s),
             qPrintable(messages.first().text));
    QCOMPARE(messages.last().caption, u"로그인 실패"_s);
    // The procedure gave no answer, so there is no reason for a refusal to show; the diagnostics
    // before it have explained the failure.
    QCOMPARE(messages.last().text, QString());
    QCOMPARE(signedIn(), 0);
}

void TestLogin::passwordNotInServerViews_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("accepted");
    QTest::newRow("accepted") << kCanary << 1;
    // A refused password must stay out of view as well. It contains kCanary, so the same search
    // finds it.
    QTest::newRow("refused") << kCanary + u"-wrong"_s << 0;
}

void TestLogin::passwordNotInServerViews()
{
    // A pooled connection keeps showing its last statement while it idles: after the sign-in the
    // server's view of its sessions holds neither the password nor the ID.
    QFETCH(QString, password);
    QFETCH(int, accepted);
    setPassword(kDemoId, kCanary);
    open();
    enter({kDemoId, password, false, false});
    clickLogin();
    QCOMPARE(signedIn(), accepted);
    // The placeholders prove that the values travel apart from the statement. The query doing the
    // looking also names the procedure, but it is active rather than idle while it runs and so
    // does not find itself. The exact comparison also means one such connection.
    QCOMPARE(RefDb::Psql(u"select query from pg_stat_activity where usename = 'Narev' and state = 'idle' "
                         "and query ilike '%xf_login_check_partner%'"_s),
             u"SELECT * FROM xf_Login_Check_Partner($1,$2,$3)"_s);
    const QString all = RefDb::Psql(u"select string_agg(query, ' / ') from pg_stat_activity"_s);
    QVERIFY2(!all.contains(u"Kanari"_s) && !all.contains(kDemoId), qPrintable(all));
}

void TestLogin::enterAndEscapeDoNothing_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter in the ID") << kEditId << int(Qt::Key_Return);
    QTest::newRow("Enter in the password") << kEditPassword << int(Qt::Key_Return);
    // Qt has separate codes for the two keys: Key_Return on the main block and Key_Enter on the
    // keypad.
    QTest::newRow("keypad Enter in the password") << kEditPassword << int(Qt::Key_Enter);
    QTest::newRow("Escape in the password") << kEditPassword << int(Qt::Key_Escape);
}

void TestLogin::enterAndEscapeDoNothing()
{
    QFETCH(int, edit);
    QFETCH(int, key);
    open();
    // Unlike most tests here, this one needs a window that is really shown, for the key press to
    // take its usual way and for isVisible to mean something.
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    // The values are valid, so if a key did start the sign-in, it would succeed and signedIn would
    // show it.
    enter({kDemoId, u"demo1234"_s, false, false});
    QWidget* target = Control(m_dlg->LoginPane(), edit);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(m_messages->texts(), QStringList{});
    QCOMPARE(signedIn(), 0);
    // Escape closes a Qt dialog by default, which must not happen here.
    QVERIFY(m_dlg->isVisible());
    QVERIFY(m_dlg->LoginPane()->isVisible());
}

// --- remembered values -----------------------------------------------------------------------------

void TestLogin::checkBoxCaptions()
{
    // In the face of the labels drawn into the pane's picture, not the fixed-pitch one, and whole.
    CChildLogin* login = open();
    for (int id : {kCheckSaveId, kCheckSavePassword}) {
        auto* check = Control<QCheckBox>(login, id);
        // QFontInfo names the font really in use, whereas QFont repeats what was asked for. The
        // check therefore also needs NanumGothic to be installed.
        QCOMPARE(QFontInfo(check->font()).family(), u"NanumGothic"_s);
        // The width the caption needs must fit the width the control was given, or the text would
        // be cut off.
        QVERIFY2(check->sizeHint().width() <= check->width(), qPrintable(check->text()));
    }
}

void TestLogin::remembered_data()
{
    QTest::addColumn<int>(
        "before"); // ticks of an earlier successful sign-in: 0 none, 1 ID, 2 ID and password
    QTest::addColumn<Fields>("entered"); // what the clerk enters now (an empty password: the wrong one)
    QTest::addColumn<Fields>("next");    // what the next start shows
    const Fields empty{};
    QTest::newRow("ID only") << 0 << Fields{kDemoId, kCanary, true, false}
                             << Fields{kDemoId, {}, true, false};
    QTest::newRow("ID and password") << 0 << Fields{kDemoId, kCanary, true, true}
                                     << Fields{kDemoId, kCanary, true, true};
    QTest::newRow("password only") << 0 << Fields{kDemoId, kCanary, false, true}
                                   << Fields{{}, kCanary, false, true};
    QTest::newRow("neither") << 0 << Fields{kDemoId, kCanary, false, false} << empty;
    QTest::newRow("clearing 아이디 저장 erases the ID")
        << 1 << Fields{kDemoId, kCanary, false, false} << empty;
    QTest::newRow("clearing 비밀번호 저장 removes the password")
        << 2 << Fields{kDemoId, kCanary, true, false} << Fields{kDemoId, {}, true, false};
    // The empty password stands for a wrong one. The earlier sign-in left both ticks set; now both
    // are cleared, but as the sign-in is refused, the next start must still show the ID, the
    // password and both ticks.
    QTest::newRow("a failed sign-in changes nothing")
        << 2 << Fields{kDemoId, {}, false, false} << Fields{kDemoId, kCanary, true, true};
}

void TestLogin::remembered()
{
    QFETCH(int, before);
    QFETCH(Fields, entered);
    QFETCH(Fields, next);
    setPassword(kDemoId, kCanary);
    // An earlier start, run to the end, leaves the remembered values that the second one has to
    // change or keep. 1 ticks the ID alone, 2 ticks the password as well.
    if (before > 0) {
        open();
        enter({kDemoId, kCanary, true, before == 2});
        clickLogin();
        QCOMPARE(signedIn(), 1);
    }

    open();
    const bool wrong = entered.password.isEmpty();
    if (wrong)
        entered.password = u"not-the-password"_s;
    enter(entered);
    clickLogin();
    QCOMPARE(signedIn(), wrong ? 0 : 1);
    QCOMPARE(m_messages->texts(), wrong ? QStringList{kRefusedText} : QStringList{});
    // Leaves the list empty, so that the last check sees just what the next start says.
    m_messages->clear();

    // The settings store: the ticks, the ID, and never a password.
    QCOMPARE(SettingValue(u"CHECK_ID"_s).toInt(), int(next.saveId));
    QCOMPARE(SettingValue(u"CHECK_PW"_s).toInt(), int(next.savePassword));
    QCOMPARE(SettingValue(u"USER_ID"_s).toString(), next.saveId ? kDemoId : QString());
    QCOMPARE(SettingValue(u"USER_PW"_s).toString(), QString());
    // Starts as neither of the two expected answers, so the comparison below cannot pass unless
    // the store has really replied.
    SecretStatus status = SecretStatus::Unavailable;
    QCOMPARE(storedPassword(&status), next.password);
    // Without the tick the store must answer NotFound. Unavailable would also give an empty
    // password, but would not prove that the entry is gone.
    QCOMPARE(status, next.savePassword ? SecretStatus::Ok : SecretStatus::NotFound);
    verifyNoPlainPassword(kCanary);

    open();
    QCOMPARE(shown(), next);
    QCOMPARE(m_messages->texts(), QStringList{});
}

void TestLogin::plainPasswordMoved_data()
{
    QTest::addColumn<int>("checkPw");
    QTest::newRow("password remembered") << 1;
    // With the tick off, the old text must be erased and not moved: the next start shows the ID
    // alone, and the store stays empty.
    QTest::newRow("stale text, password not remembered") << 0;
}

void TestLogin::plainPasswordMoved()
{
    QFETCH(int, checkPw);
    // As an older installation left it.
    SetSettingValue(u"CHECK_ID"_s, 1);
    SetSettingValue(u"CHECK_PW"_s, checkPw);
    SetSettingValue(u"USER_ID"_s, kDemoId);
    SetSettingValue(u"USER_PW"_s, kCanary);

    open();
    QCOMPARE(shown(), (Fields{kDemoId, checkPw ? kCanary : QString(), true, checkPw == 1}));
    QCOMPARE(m_messages->texts(), QStringList{});
    // Cleared by the start itself, with no sign-in needed.
    QCOMPARE(SettingValue(u"USER_PW"_s).toString(), QString());
    QCOMPARE(storedPassword(), checkPw ? kCanary : QString());
    verifyNoPlainPassword(kCanary);

    // The next start takes it from the store.
    open();
    // The plain text is gone from the settings by now, so a password shown here can only have come
    // from the store.
    QCOMPARE(shown().password, checkPw ? kCanary : QString());
}

void TestLogin::untickRemovesThePassword_data()
{
    QTest::addColumn<QList<StoreStep>>("steps");
    QTest::addColumn<bool>("left"); // the password is still in the store at the end
    const StoreStep kept{true, StoreFault::None, {}};
    // The first step stores the password. The second cannot write, which leaves the first entry in
    // place although the clerk was told that nothing is kept. Unticking must still remove that
    // entry.
    QTest::newRow("an earlier write failed, then unticked")
        << QList<StoreStep>{kept, {true, StoreFault::Write, {kNoStoreText}}, {false, StoreFault::None, {}}}
        << false;
    // The clerk hears that the password may still be there, and the next sign-in without the tick
    // has to try the removal again although the tick was already off.
    QTest::newRow("a failed removal is told and tried again")
        << QList<StoreStep>{kept, {false, StoreFault::Remove, {kLeftText}}, {false, StoreFault::None, {}}}
        << false;
    // The entry from the first step outlives both failures, so this is the one row that ends with
    // a password in the store.
    QTest::newRow("an earlier write failed, and the removal too")
        << QList<StoreStep>{kept,
                            {true, StoreFault::Write, {kNoStoreText}},
                            {false, StoreFault::Remove, {kLeftText}}}
        << true;
    // Nothing was ever kept: a store that does not answer is no news to the clerk.
    QTest::newRow("no store, never ticked")
        << QList<StoreStep>{{false, StoreFault::All, {}}, {false, StoreFault::All, {}}} << false;
    // The failed write is told, but it put nothing into the store. The silent store at the second
    // step is therefore not worth a message.
    QTest::newRow("no store at the tick, then unticked")
        << QList<StoreStep>{{true, StoreFault::All, {kNoStoreText}}, {false, StoreFault::All, {}}} << false;
}

void TestLogin::untickRemovesThePassword()
{
    QFETCH(QList<StoreStep>, steps);
    QFETCH(bool, left);
    auto store = std::make_shared<StoreState>();
    setPassword(kDemoId, kCanary);
    for (const StoreStep& step : steps) {
        CChildLogin* login = open();
        // The window has just started with the platform's store; from here on the pane uses the
        // test's own. Messages from the start are dropped on the next line, so that a machine
        // without a store gives the same result.
        login->UseSecretStore(std::make_unique<TestStore>(store));
        m_messages->clear();
        store->fault = step.fault;
        enter({kDemoId, kCanary, true, step.savePassword});
        clickLogin();
        QCOMPARE(signedIn(), 1);
        QCOMPARE(m_messages->texts(), step.told);
        // One false for each box expected: none may open while the wait cursor is showing.
        QCOMPARE(m_waitAtBox, QList<bool>(step.told.size(), false));
        m_waitAtBox.clear();
    }
    QCOMPARE(store->entries.contains(PasswordSecretKey()), left);
    // Holds for each row, as they all end with the box unticked, even where the password could not
    // be removed.
    QCOMPARE(SettingValue(u"CHECK_PW"_s).toInt(), 0);
}

// --- no credential store -------------------------------------------------------------------------

void TestLogin::noStoreSignIn()
{
    setPassword(kDemoId, kCanary);
    open();
    enter({kDemoId, kCanary, true, true});
    clickLogin();
    // Signed in all the same, told once that the password is not kept (no wait cursor over it).
    QCOMPARE(signedIn(), 1);
    QCOMPARE(m_messages->texts(), QStringList{kNoStoreText});
    QCOMPARE(m_waitAtBox, QList<bool>{false});
    QCOMPARE(SettingValue(u"CHECK_ID"_s).toInt(), 1);
    // The box was ticked, but the setting follows what was really kept. Otherwise the next start
    // would show a tick with no password behind it.
    QCOMPARE(SettingValue(u"CHECK_PW"_s).toInt(), 0);
    QCOMPARE(SettingValue(u"USER_ID"_s).toString(), kDemoId);
    QCOMPARE(SettingValue(u"USER_PW"_s).toString(), QString());
    verifyNoPlainPassword(kCanary);

    m_messages->clear();
    open();
    // The ID does not depend on the credential store and comes back; the password and its tick do
    // not, and the start raises no new message.
    QCOMPARE(shown(), (Fields{kDemoId, {}, true, false}));
    QCOMPARE(m_messages->texts(), QStringList{});
}

void TestLogin::noStorePlainPassword()
{
    setPassword(kDemoId, kCanary);
    // The settings as an older installation left them, with the password in plain text and no
    // store to move it to.
    SetSettingValue(u"CHECK_ID"_s, 1);
    SetSettingValue(u"CHECK_PW"_s, 1);
    SetSettingValue(u"USER_ID"_s, kDemoId);
    SetSettingValue(u"USER_PW"_s, kCanary);

    // Erased from the file even though no store takes it; this run still has it.
    open();
    QCOMPARE(shown(), (Fields{kDemoId, kCanary, true, true}));
    QCOMPARE(m_messages->texts(), QStringList{kNoStoreText});
    QCOMPARE(SettingValue(u"USER_PW"_s).toString(), QString());
    verifyNoPlainPassword(kCanary);

    // Uses the fields as the start filled them in, which proves that the password is still usable
    // for this run.
    clickLogin();
    QCOMPARE(signedIn(), 1);
    QCOMPARE(m_messages->texts(), QStringList{kNoStoreText}); // once
    // Nothing was kept, so the tick is withdrawn once the sign-in has gone through.
    QCOMPARE(SettingValue(u"CHECK_PW"_s).toInt(), 0);
}

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin as it is constructed. With
    // offscreen the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_login.moc"
