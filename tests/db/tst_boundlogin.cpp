// A database login bound to one shop, through the client's own calls: every procedure acts for
// that shop and refuses another with a code and a text, changing nothing; the shared login acts
// for any shop as before; a login neither shared nor bound acts for none.
#include "base/Settings.h"
#include "db/CDbQuery.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

const QString kRefusal = u"이 데이터베이스 계정으로는 다른 가맹점의 업무를 할 수 없습니다."_s;

enum class Kind
{
    List,
    Write,
    SignIn
};

// A procedure with its arguments for a shop of group 10 (1001 or 1002).
struct Procedure
{
    QString name;
    Kind kind;
    std::function<void(CDbQuery&, int shop)> arguments;
};

const std::vector<Procedure>& procedures()
{
    static const std::vector<Procedure> all{
        {u"xf_Partner_TodayOrderGet_PartnerWeb"_s, Kind::List,
         [](CDbQuery& q, int shop) {
             q.AddInt(10);
             q.AddInt(shop);
             q.AddInt(255);
         }},
        {u"xf_Partner_OrderListGet_PartnerWeb"_s, Kind::List,
         [](CDbQuery& q, int shop) {
             q.AddInt(10);
             q.AddInt(shop);
             q.AddInt(0);
             q.AddInt(99999);
             q.AddInt(0);
         }},
        {u"xf_App_Partner_User_Search_PartnerWeb"_s, Kind::List,
         [](CDbQuery& q, int shop) {
             q.AddInt(10);
             q.AddInt(shop);
             q.AddText(u"0"_s);
         }},
        {u"xf_Partner_MileageToCustomer_List_PartnerWeb"_s, Kind::List,
         [](CDbQuery& q, int shop) {
             q.AddInt(10);
             q.AddInt(shop);
             q.AddInt(0);
             q.AddInt(99999);
         }},
        {u"xf_Partner_Mileage_List_PartnerWeb"_s, Kind::List,
         [](CDbQuery& q, int shop) {
             q.AddInt(10);
             q.AddInt(shop);
             q.AddInt(0);
             q.AddInt(99999);
         }},
        {u"xf_Partner_Coupon_List_Get_PartnerWeb"_s, Kind::List,
         [](CDbQuery& q, int shop) {
             q.AddInt(10);
             q.AddInt(shop);
         }},
        {u"xf_App_Customer_OrderSet"_s, Kind::Write,
         [](CDbQuery& q, int shop) {
             q.AddInt(10);
             q.AddInt(shop);
             q.AddText(u"0518081234"_s);
             q.AddText(u"서면로 68"_s);
             q.AddText({});
             q.AddInt(4059200);
             q.AddInt(2157700);
             q.AddInt(1);
             q.AddInt(1);
             q.AddText({});
             q.AddInt(0);
             q.AddInt(0);
             q.AddInt(0);
         }},
        {u"xf_OrderDel_PartnerWeb"_s, Kind::Write,
         [](CDbQuery& q, int shop) {
             q.AddInt(10);
             q.AddInt(shop);
             q.AddInt(
                 RefDb::Psql(
                     u"SELECT max(order_no) FROM keld.orders WHERE partner_id = %1 AND state = 0"_s.arg(shop))
                     .toInt());
         }},
        {u"xf_App_Partner_MileageToCustomer"_s, Kind::Write,
         [](CDbQuery& q, int shop) {
             q.AddInt(10);
             q.AddInt(shop);
             q.AddInt(shop == 1001 ? 101 : 201);
             q.AddInt(10);
         }},
        {u"xf_Login_Check_Partner"_s, Kind::SignIn,
         [](CDbQuery& q, int shop) {
             // The other shop's sign-in with its own password.
             RefDb::Psql(u"SELECT keld.set_partner_password('gwangan', 'gwangan1')"_s);
             q.AddText(shop == 1001 ? u"demoshop"_s : u"gwangan"_s);
             q.AddSecret(shop == 1001 ? u"demo1234"_s : u"gwangan1"_s);
         }},
    };
    return all;
}

struct Outcome
{
    bool executed = false;
    int rows = 0;
    QString first;  // column 1 of the last row, as text
    QString second; // column 2 of the last row
    QStringList boxes;
};

Outcome call(const Procedure& p, int shop)
{
    MessageRecorder recorder;
    Outcome o;
    CDbQuery q(p.name);
    p.arguments(q, shop);
    SQLWCHAR first[256] = {}, second[256] = {};
    SQLLEN i1 = 0, i2 = 0;
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_WCHAR, first, sizeof first, &i1);
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_WCHAR, second, sizeof second, &i2);
    o.executed = SQL_SUCCEEDED(q.Execute());
    if (o.executed)
        for (SQLRETURN f = q.Fetch(); SQL_SUCCEEDED(f); f = q.Fetch()) {
            ++o.rows;
            o.first = i1 == SQL_NULL_DATA ? QString()
                                          : QString::fromUtf16(reinterpret_cast<const char16_t*>(first));
            o.second = i2 == SQL_NULL_DATA ? QString()
                                           : QString::fromUtf16(reinterpret_cast<const char16_t*>(second));
        }
    o.boxes = recorder.texts();
    return o;
}

// What a call for the shop could change.
QString shopState(int shop)
{
    return RefDb::Psql(
        u"SELECT (SELECT string_agg(order_no || ':' || state, ',' ORDER BY order_no) FROM keld.orders "
        "WHERE partner_id = %1), (SELECT mileage FROM keld.partners WHERE partner_id = %1), "
        "(SELECT count(*) FROM keld.customer_mileage_log WHERE partner_id = %1)"_s.arg(shop));
}

// A login made afresh with the client's rights (a cluster kept from earlier runs may hold an
// older one of the name).
void newLogin(const QString& login, const QString& password)
{
    RefDb::Psql(u"DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD '%2'; GRANT keld_client TO %1"_s.arg(
        login, password));
}

// Checks that the outcome is the procedure's refusal of another shop's work.
void verifyRefused(const Procedure& p, const Outcome& refused)
{
    switch (p.kind) {
    case Kind::List: // the diagnostics: the code and the text
        QVERIFY(!refused.executed);
        QVERIFY(!refused.boxes.isEmpty());
        QVERIFY2(refused.boxes.first().contains(u"SQLSTATE:42501"_s) &&
                     refused.boxes.first().contains(kRefusal),
                 qPrintable(refused.boxes.first()));
        break;
    case Kind::Write: // the answer row: the code and the text
        QCOMPARE(refused.first, u"-5"_s);
        QCOMPARE(refused.second, kRefusal);
        QVERIFY(refused.boxes.isEmpty());
        break;
    case Kind::SignIn: // the refusal text where the shop's ID would be
        QCOMPARE(refused.first, kRefusal);
        break;
    }
}

void useLogin(const QString& uid, const QString& pwd)
{
    QString connection = RefDb::ConnectionString();
    connection.replace(QRegularExpression(u"UID=[^;]*;PWD=[^;]*;"_s), u"UID=%1;PWD=%2;"_s.arg(uid, pwd));
    SetSettingValue(u"DB_CONNECTION"_s, connection);
}

} // namespace

class TestBoundLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { m_settings.reset(); }
    void everyProcedure_data();
    void everyProcedure();
    void neitherSharedNorBound_data();
    void neitherSharedNorBound();

private:
    std::unique_ptr<FreshSettings> m_settings;
};

void TestBoundLogin::initTestCase()
{
    newLogin(u"shop_1001"_s, u"bound-1001"_s);
    newLogin(u"shop_never"_s, u"never-bound"_s);
}

void TestBoundLogin::init()
{
    m_settings = std::make_unique<FreshSettings>();
    RefDb::Reset();
    RefDb::UseInSettings();
    RefDb::Psql(u"SELECT keld.bind_login('shop_1001', 1001)"_s);
}

void TestBoundLogin::everyProcedure_data()
{
    QTest::addColumn<int>("procedure");
    for (int i = 0; i < int(procedures().size()); ++i)
        QTest::newRow(qPrintable(procedures()[i].name)) << i;
}

void TestBoundLogin::everyProcedure()
{
    QFETCH(int, procedure);
    const Procedure& p = procedures()[static_cast<size_t>(procedure)];
    auto works = [&p](const Outcome& o, int shop) {
        QVERIFY2(o.executed && o.boxes.isEmpty(), qPrintable(o.boxes.join(u'\n')));
        if (p.kind == Kind::Write)
            QCOMPARE(o.first, u"1"_s);
        if (p.kind == Kind::SignIn)
            QCOMPARE(o.first, QString::number(shop));
    };

    useLogin(u"shop_1001"_s, u"bound-1001"_s);
    works(call(p, 1001), 1001);

    const QString before = shopState(1002);
    verifyRefused(p, call(p, 1002));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(shopState(1002), before);

    RefDb::UseInSettings(); // the shared login
    works(call(p, 1002), 1002);
}

void TestBoundLogin::neitherSharedNorBound_data()
{
    // Every procedure as a login that was never bound, as shop_1001 dropped and created again under
    // its name after it was bound, and as another role renamed to that name (the bound role renamed
    // away first): in both the role that logs in is not the one the operator bound.
    QTest::addColumn<int>("procedure");
    QTest::addColumn<QString>("sql"); // what happened to the login after the binding
    QTest::addColumn<QString>("login");
    const QString recreated =
        u"DROP ROLE shop_1001; CREATE ROLE shop_1001 LOGIN PASSWORD 'bound-1001'; GRANT keld_client TO shop_1001"_s;
    const QString renamedInto =
        u"DROP ROLE IF EXISTS shop_1001_old; ALTER ROLE shop_1001 RENAME TO shop_1001_old; DROP ROLE IF "
        u"EXISTS "
        "shop_other; CREATE ROLE shop_other LOGIN PASSWORD 'bound-1001'; GRANT keld_client TO shop_other; "
        "ALTER ROLE shop_other RENAME TO shop_1001"_s;
    for (int i = 0; i < int(procedures().size()); ++i) {
        const QByteArray name = procedures()[static_cast<size_t>(i)].name.toUtf8();
        QTest::newRow(("never bound: " + name).constData()) << i << QString() << u"shop_never"_s;
        QTest::newRow(("dropped and created again: " + name).constData()) << i << recreated << u"shop_1001"_s;
        QTest::newRow(("another role renamed to the bound name: " + name).constData())
            << i << renamedInto << u"shop_1001"_s;
    }
}

void TestBoundLogin::neitherSharedNorBound()
{
    QFETCH(int, procedure);
    QFETCH(QString, sql);
    QFETCH(QString, login);
    const Procedure& p = procedures()[static_cast<size_t>(procedure)];
    if (!sql.isEmpty())
        RefDb::Psql(sql);
    useLogin(login, login == u"shop_never" ? u"never-bound"_s : u"bound-1001"_s);
    for (int shop : {1001, 1002}) {
        const QString before = shopState(shop);
        verifyRefused(p, call(p, shop));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shopState(shop), before);
    }
}

QTEST_GUILESS_MAIN(TestBoundLogin)
#include "tst_boundlogin.moc"
