// Many counters on one reference database. Each simulated counter is a thread that signs in as one
// of the generated shops (three counters per shop) and works as a clerk does, every call through
// CDbQuery: today's orders every 30 s, an order of one to three calls now and then (the shop's own
// address, no geocoding), a cancel, mileage transfers to the shop's customers (the counters of a
// shop race for its balance), the order history, the mileage lists and the coupons. With pooling
// on, each counter also keeps one idle connection open, as its own process's pool would.
//
//   bench_load [N] [--seconds S] [--pooling on|off]      (500 counters, 120 s, pooling on)
//
// Prints calls per second, p50 / p99 / max per procedure and the errors, reconciles every shop at
// the end, then "reconciliation errors: E" and last "ratio: X", the worst p99 over 250 ms.
#include "BenchDatabase.h"
#include "PlainOdbc.h"
#include "PoolingIni.h"
#include "base/Message.h"
#include "db/CDbQuery.h"
#include "db/TextLimits.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kCountersPerShop = 3;
constexpr double kGoalMs = 250.0;

const QDate kOleEpoch(1899, 12, 30);

double oleDay(int offset)
{
    return static_cast<double>(kOleEpoch.daysTo(QDate::currentDate().addDays(offset)));
}

// What one counter measured and was told.
struct Tally
{
    std::map<QString, std::vector<double>> ms; // per procedure
    std::map<QString, int> errors;             // calls that showed a diagnostic box, per procedure
    int shop = 0;
    long long pointsDone = 0; // transfers answered with code 1
    int ordersPlaced = 0;     // order calls answered with code 1
    int unknown = 0;          // writes whose outcome the counter could not learn
    std::vector<int> cancelled;
};

struct Answer
{
    SQLINTEGER code = 0;
    SQLLEN codeInd = SQL_NULL_DATA;
    SQLWCHAR message[128] = {};
    SQLLEN messageLen = 0;
    SQLINTEGER balance = 0;
    SQLLEN balanceInd = 0;
};

class Counter
{
public:
    Counter(int index, int shops, Clock::time_point start, Clock::time_point end, bool holdIdle,
            std::u16string plainConnection)
        : m_index(index), m_start(start), m_end(end), m_rng(static_cast<unsigned>(index) * 7919u + 17u),
          m_holdIdle(holdIdle), m_plain(std::move(plainConnection))
    {
        m_login = QStringLiteral("load%1").arg(index % shops + 1, 4, 10, QLatin1Char('0'));
    }

    void Run();
    Tally& Result() { return m_tally; }

private:
    template <typename Body> bool Timed(const QString& procedure, Body&& body);
    double Exponential(double mean) { return std::exponential_distribution<double>(1.0 / mean)(m_rng); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    bool SignIn();
    void TodaysOrders();
    void PlaceOrder();
    void Cancel();
    void Transfer();
    void ReadList(const QString& procedure, int fromDay, bool withChoice);
    void Coupons();
    bool WriteCall(CDbQuery& q, Answer& a, bool withBalance);

    int m_index;
    Clock::time_point m_start, m_end;
    std::mt19937 m_rng;
    bool m_holdIdle;
    std::u16string m_plain;
    QString m_login;
    int m_group = 0, m_shop = 0, m_x = 0, m_y = 0;
    QString m_address;
    std::vector<int> m_customers;
    std::vector<int> m_received; // today's orders still received, from the last load
    Tally m_tally;
};

template <typename Body> bool Counter::Timed(const QString& procedure, Body&& body)
{
    keld::MessageHold hold; // the boxes a clerk would see, counted instead of shown
    const auto t0 = Clock::now();
    const bool ok = body();
    m_tally.ms[procedure].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!hold.Take().empty())
        ++m_tally.errors[procedure];
    return ok;
}

bool Counter::SignIn()
{
    return Timed(QStringLiteral("xf_Login_Check_Partner"), [this] {
        CDbQuery q(QStringLiteral("xf_Login_Check_Partner"));
        SQLWCHAR message[128] = {};
        SQLLEN messageLen = 0;
        q.AddTextParam(m_login, keld::kMaxLoginIdChars);
        q.AddSecretParam(QStringLiteral("load1234"), keld::kMaxPasswordChars);
        q.AddBound(message, &messageLen);
        SQLINTEGER id = 0, group = 0, x = 0, y = 0;
        SQLWCHAR address[64] = {};
        SQLLEN fixed = 0, text = 0;
        SQLBindCol(q.hStmt, 1, SQL_C_LONG, &id, 0, &fixed);
        SQLBindCol(q.hStmt, 5, SQL_C_LONG, &group, 0, &fixed);
        SQLBindCol(q.hStmt, 7, SQL_C_LONG, &x, 0, &fixed);
        SQLBindCol(q.hStmt, 8, SQL_C_LONG, &y, 0, &fixed);
        SQLBindCol(q.hStmt, 11, SQL_C_WCHAR, address, sizeof address, &text);
        SQLRETURN last = SQL_ERROR;
        if (SQL_SUCCEEDED(q.Execute())) {
            do
                last = q.Fetch();
            while (SQL_SUCCEEDED(last));
        }
        m_shop = id;
        m_group = group;
        m_x = x;
        m_y = y;
        m_address = QString::fromUtf16(reinterpret_cast<const char16_t*>(address));
        return last == SQL_NO_DATA && id > 0;
    });
}

void Counter::TodaysOrders()
{
    Timed(QStringLiteral("xf_Partner_TodayOrderGet_PartnerWeb"), [this] {
        CDbQuery q(QStringLiteral("xf_Partner_TodayOrderGet_PartnerWeb"));
        q.AddInt(m_group);
        q.AddInt(m_shop);
        q.AddInt(255);
        SQLINTEGER orderNo = 0, state = 0;
        SQLLEN i1 = 0, i2 = 0;
        SQLBindCol(q.hStmt, 1, SQL_C_LONG, &orderNo, 0, &i1);
        SQLBindCol(q.hStmt, 2, SQL_C_LONG, &state, 0, &i2);
        if (!SQL_SUCCEEDED(q.Execute()))
            return false;
        m_received.clear();
        while (SQL_SUCCEEDED(q.Fetch()))
            if (state >= 0 && state <= 2)
                m_received.push_back(orderNo);
        return true;
    });
}

// Binds the answer of a write procedure, executes and fetches to the end. True when a row with a
// code arrived; otherwise the outcome is unknown.
bool Counter::WriteCall(CDbQuery& q, Answer& a, bool withBalance)
{
    SQLBindCol(q.hStmt, 1, SQL_C_LONG, &a.code, 0, &a.codeInd);
    SQLBindCol(q.hStmt, 2, SQL_C_WCHAR, a.message, sizeof a.message, &a.messageLen);
    if (withBalance)
        SQLBindCol(q.hStmt, 3, SQL_C_LONG, &a.balance, 0, &a.balanceInd);
    a.codeInd = SQL_NULL_DATA;
    if (!SQL_SUCCEEDED(q.Execute()))
        return false;
    SQLRETURN f = SQL_ERROR;
    do
        f = q.Fetch();
    while (SQL_SUCCEEDED(f));
    return f == SQL_NO_DATA && a.codeInd != SQL_NULL_DATA;
}

void Counter::PlaceOrder()
{
    const int calls = 1 + Pick(3);
    Timed(QStringLiteral("xf_App_Customer_OrderSet"), [this, calls] {
        CDbQuery q(QStringLiteral("xf_App_Customer_OrderSet"));
        if (!q.m_bConnected)
            return false;
        for (int call = 1; call <= calls; ++call) {
            q.Begin(QStringLiteral("xf_App_Customer_OrderSet"));
            q.AddInt(m_group);
            q.AddInt(m_shop);
            q.AddText(QStringLiteral("051-808-0000"));
            q.AddText(m_address);
            q.AddText(QStringLiteral("부산광역시 해운대구 우동 1408"));
            q.AddInt(m_x);
            q.AddInt(m_y);
            q.AddInt(call);
            q.AddInt(calls);
            q.AddText(QStringLiteral("부하 시험"));
            q.AddInt(0);
            q.AddInt(0);
            q.AddInt(0);
            Answer a;
            if (!WriteCall(q, a, false)) {
                ++m_tally.unknown;
                return false;
            }
            if (a.code != 1)
                return false;
            ++m_tally.ordersPlaced;
        }
        return true;
    });
}

void Counter::Cancel()
{
    if (m_received.empty())
        return;
    const int orderNo = m_received[static_cast<size_t>(Pick(int(m_received.size())))];
    Timed(QStringLiteral("xf_OrderDel_PartnerWeb"), [this, orderNo] {
        CDbQuery q(QStringLiteral("xf_OrderDel_PartnerWeb"));
        q.AddInt(m_group);
        q.AddInt(m_shop);
        q.AddInt(orderNo);
        Answer a;
        if (!WriteCall(q, a, false)) {
            ++m_tally.unknown;
            return false;
        }
        if (a.code == 1)
            m_tally.cancelled.push_back(orderNo);
        return true;
    });
    std::erase(m_received, orderNo);
}

void Counter::Transfer()
{
    if (m_customers.empty()) {
        Timed(QStringLiteral("xf_App_Partner_User_Search_PartnerWeb"), [this] {
            CDbQuery q(QStringLiteral("xf_App_Partner_User_Search_PartnerWeb"));
            q.AddInt(m_group);
            q.AddInt(m_shop);
            q.AddText(QStringLiteral("load%1_").arg(m_shop - 5000)); // the generated customers' IDs
            SQLINTEGER customer = 0;
            SQLLEN ind = 0;
            SQLBindCol(q.hStmt, 1, SQL_C_LONG, &customer, 0, &ind);
            if (!SQL_SUCCEEDED(q.Execute()))
                return false;
            while (SQL_SUCCEEDED(q.Fetch()))
                m_customers.push_back(customer);
            return true;
        });
        if (m_customers.empty())
            return;
    }
    const int customer = m_customers[static_cast<size_t>(Pick(int(m_customers.size())))];
    const int points = 1 + Pick(100);
    Timed(QStringLiteral("xf_App_Partner_MileageToCustomer"), [this, customer, points] {
        CDbQuery q(QStringLiteral("xf_App_Partner_MileageToCustomer"));
        q.AddInt(m_group);
        q.AddInt(m_shop);
        q.AddInt(customer);
        q.AddInt(points);
        Answer a;
        if (!WriteCall(q, a, true)) {
            ++m_tally.unknown;
            return false;
        }
        if (a.code == 1)
            m_tally.pointsDone += points;
        return true;
    });
}

void Counter::ReadList(const QString& procedure, int fromDay, bool withChoice)
{
    Timed(procedure, [&] {
        CDbQuery q(procedure);
        q.AddInt(m_group);
        q.AddInt(m_shop);
        q.AddDate(oleDay(fromDay));
        q.AddDate(oleDay(1));
        if (withChoice)
            q.AddInt(0);
        if (!SQL_SUCCEEDED(q.Execute()))
            return false;
        while (SQL_SUCCEEDED(q.Fetch())) {
        }
        return true;
    });
}

void Counter::Coupons()
{
    Timed(QStringLiteral("xf_Partner_Coupon_List_Get_PartnerWeb"), [this] {
        CDbQuery q(QStringLiteral("xf_Partner_Coupon_List_Get_PartnerWeb"));
        q.AddInt(m_group);
        q.AddInt(m_shop);
        if (!SQL_SUCCEEDED(q.Execute()))
            return false;
        while (SQL_SUCCEEDED(q.Fetch())) {
        }
        return true;
    });
}

void Counter::Run()
{
    // Counters sign in spread over the first fifth of the run (at most 20 s), as a morning does.
    const auto length = m_end - m_start;
    const auto spread = std::min<Clock::duration>(length / 5, 20s);
    std::this_thread::sleep_until(m_start +
                                  std::chrono::duration_cast<Clock::duration>(
                                      spread * std::uniform_real_distribution<double>(0, 1)(m_rng)));
    std::unique_ptr<PlainOdbc> idle;
    if (m_holdIdle)
        idle = std::make_unique<PlainOdbc>(m_plain); // the connection this counter's own pool would keep
    if (!SignIn())
        return;
    m_tally.shop = m_shop;

    enum Action
    {
        Today,
        Order,
        CancelOrder,
        MileageTransfer,
        History,
        MileageLists,
        CouponList,
        kActions
    };
    const double meanSeconds[kActions] = {30, 120, 300, 60, 180, 180, 300};
    Clock::time_point due[kActions];
    const auto now = Clock::now();
    for (int a = 0; a < kActions; ++a)
        due[a] = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                           a == Today ? 30.0 * std::uniform_real_distribution<double>(0, 1)(m_rng)
                                      : Exponential(meanSeconds[a])));
    for (;;) {
        const int next = int(std::min_element(std::begin(due), std::end(due)) - std::begin(due));
        if (due[next] >= m_end)
            break;
        std::this_thread::sleep_until(due[next]);
        switch (next) {
        case Today:
            TodaysOrders();
            break;
        case Order:
            PlaceOrder();
            TodaysOrders(); // the pane's refresh after a submit
            break;
        case CancelOrder:
            Cancel();
            TodaysOrders();
            break;
        case MileageTransfer:
            Transfer();
            break;
        case History:
            ReadList(QStringLiteral("xf_Partner_OrderListGet_PartnerWeb"), -7, true);
            break;
        case MileageLists:
            ReadList(QStringLiteral("xf_Partner_Mileage_List_PartnerWeb"), -30, false);
            ReadList(QStringLiteral("xf_Partner_MileageToCustomer_List_PartnerWeb"), -30, false);
            break;
        default:
            Coupons();
        }
        due[next] = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                       next == Today ? meanSeconds[Today] : Exponential(meanSeconds[next])));
    }
}

double percentile(std::vector<double>& v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i =
        static_cast<size_t>(std::min<double>(double(v.size()) - 1, std::ceil(p * double(v.size())) - 1));
    return v[i];
}

// psql as superuser on the reference database; its unaligned output.
QString psql(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("KELD_REFDB_SCRIPT"),
            QStringList{QStringLiteral("psql"), qEnvironmentVariable("KELD_REFDB_DIR"),
                        QStringLiteral("-qAt"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")} +
                args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "psql failed: %s\n", p.readAllStandardError().constData());
        return QStringLiteral("FAILED");
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A run with pooling off reads the driver manager's ini without its pooling entry.
bool usePoolingOff(const QTemporaryDir& dir)
{
    if (!WriteIniWithoutPooling(qEnvironmentVariable("ODBCSYSINI"), dir.path()))
        return false;
    qputenv("ODBCSYSINI", dir.path().toLocal8Bit()); // read at the process's first environment
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int counters = 500, seconds = 120;
    bool pooling = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--seconds" && i + 1 < args.size())
            seconds = args[++i].toInt();
        else if (args[i] == u"--pooling" && i + 1 < args.size())
            pooling = args[++i] != u"off";
        else
            counters = args[i].toInt();
    }
    if (counters < 1 || seconds < 10) {
        std::fprintf(stderr, "usage: bench_load [N] [--seconds S] [--pooling on|off]\n");
        return 2;
    }
    QTemporaryDir plainIni;
    if (!pooling && !usePoolingOff(plainIni))
        return 2;
    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    keld::SetSettingValue(QStringLiteral("DB_POOLING"), pooling);
    // Every counter has two or three connections open at times.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    const int shops = (counters + kCountersPerShop - 1) / kCountersPerShop;
    const int firstOrder =
        psql({QStringLiteral("-c"), QStringLiteral("SELECT max(order_no) + 1 FROM keld.orders")}).toInt();
    std::printf("counters: %d (%d shops), pooling %s%s, %d s\n", counters, shops, pooling ? "on" : "off",
                pooling ? " (each counter also keeps one idle connection, as its own pool would)" : "",
                seconds);
    std::fflush(stdout);

    const auto start = Clock::now() + 1s;
    const auto end = start + std::chrono::seconds(seconds);
    std::vector<std::unique_ptr<Counter>> all;
    std::vector<std::thread> threads;
    for (int i = 0; i < counters; ++i)
        all.push_back(std::make_unique<Counter>(i, shops, start, end, pooling, database.PlainConnection()));
    for (auto& c : all)
        threads.emplace_back([&c] { c->Run(); });
    for (auto& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // Per procedure, over every counter.
    std::map<QString, std::vector<double>> ms;
    std::map<QString, int> errors;
    std::map<int, long long> pointsByShop;
    std::map<int, int> placedByShop;
    std::set<int> cancelled;
    int unknown = 0, signedIn = 0;
    for (auto& c : all) {
        Tally& t = c->Result();
        for (auto& [proc, v] : t.ms)
            ms[proc].insert(ms[proc].end(), v.begin(), v.end());
        for (auto& [proc, n] : t.errors)
            errors[proc] += n;
        if (t.shop > 0) {
            ++signedIn;
            pointsByShop[t.shop] += t.pointsDone;
            placedByShop[t.shop] += t.ordersPlaced;
        }
        cancelled.insert(t.cancelled.begin(), t.cancelled.end());
        unknown += t.unknown;
    }
    size_t calls = 0;
    int errorCount = 0;
    double worstP99 = 0;
    std::printf("%-46s %7s %9s %9s %9s %7s\n", "procedure", "calls", "p50 ms", "p99 ms", "max ms", "errors");
    for (auto& [proc, v] : ms) {
        calls += v.size();
        const double p50 = percentile(v, 0.50), p99 = percentile(v, 0.99), max = v.empty() ? 0 : v.back();
        worstP99 = std::max(worstP99, p99);
        errorCount += errors[proc];
        std::printf("%-46s %7zu %9.1f %9.1f %9.1f %7d\n", qPrintable(proc), v.size(), p50, p99, max,
                    errors[proc]);
    }
    std::printf(
        "calls: %zu in %.1f s, %.1f per second; signed in: %d of %d; errors: %d; outcomes unknown: %d\n",
        calls, elapsed, double(calls) / elapsed, signedIn, counters, errorCount, unknown);

    // Reconciliation: the database on its own, then against what the counters were told.
    int reconciliationErrors = 0;
    const QString reconcile = psql({QStringLiteral("-v"), QStringLiteral("first_order=%1").arg(firstOrder),
                                    QStringLiteral("-f"), qEnvironmentVariable("KELD_BENCH_RECONCILE")});
    for (const QString& line : reconcile.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'|');
        std::printf("  %s: %s\n", qPrintable(parts.value(0)), qPrintable(parts.value(1)));
        reconciliationErrors += parts.value(1).toInt() + (parts.size() != 2 ? 1 : 0);
    }
    QStringList told;
    for (const auto& [shop, points] : pointsByShop)
        told << QStringLiteral("(%1,%2,%3)").arg(shop).arg(points).arg(placedByShop[shop]);
    QStringList cancelledList;
    for (int o : cancelled)
        cancelledList << QString::number(o);
    const QString against =
        psql({QStringLiteral("-c"),
              QStringLiteral(
                  "WITH told(shop, points, placed) AS (VALUES %1) "
                  "SELECT count(*) FILTER (WHERE t.points <> coalesce((SELECT sum(points) FROM "
                  "keld.mileage_transfers m "
                  "WHERE m.partner_id = t.shop), 0)), "
                  "count(*) FILTER (WHERE t.placed <> (SELECT count(*) FROM keld.orders o WHERE o.partner_id "
                  "= t.shop "
                  "AND o.order_no >= %2)), "
                  "(SELECT count(*) FROM keld.orders WHERE order_no = ANY('{%3}'::int[]) AND state <> 7) "
                  "+ abs((SELECT count(*) FROM keld.orders WHERE partner_id > 5000 AND state = 7) - %4) "
                  "FROM told t")
                  .arg(told.isEmpty() ? QStringLiteral("(0,0,0)") : told.join(u','))
                  .arg(firstOrder)
                  .arg(cancelledList.join(u','))
                  .arg(cancelled.size())});
    const QStringList parts = against.split(u'|');
    std::printf("  shops whose transfers differ from what their counters were told: %s\n",
                qPrintable(parts.value(0)));
    std::printf("  shops whose orders differ from what their counters were told: %s\n",
                qPrintable(parts.value(1)));
    std::printf("  cancellations that differ from what the counters were told: %s\n",
                qPrintable(parts.value(2)));
    for (const QString& p : parts)
        reconciliationErrors += p.toInt();
    if (parts.size() != 3)
        ++reconciliationErrors;
    std::printf("reconciliation errors: %d\n", reconciliationErrors);
    std::printf("ratio: %.3f\n", worstP99 / kGoalMs);
    return 0;
}
