// Many counters on one reference database, in the shape of a shift. Each simulated counter is a
// thread that works as one client program does, every call through CDbQuery: it starts at a
// random moment of the sign-in period (the version query, which opens the program's connection),
// the clerk types for a few seconds and signs in as one of the generated shops (three counters per
// shop), the order pane loads today's orders, and from then on the clerk works: today's orders
// every ORDER_REFRESH_SECONDS (the live board), an order of one to three calls now and then (the
// shop's own address, no geocoding) with the pane's refreshes after it, a cancel, mileage transfers
// to the shop's customers (the counters of a shop race for its balance), the order history, the
// mileage lists and the coupons.
//
// The client program makes one call at a time, so with pooling on it keeps one connection, in its
// own process's pool. The counters here share one process and so one driver-manager pool: each
// counter's connects carry an application name of its own, and the pool, which matches connects
// by their connection string, keeps every counter's connection apart as its own process would.
//
//   bench_load [N] [--sign-in S] [--seconds S] [--pooling on|off]
//                  (1,000 counters, sign-ins over 60 s, 120 s of steady work, pooling on)
//
// With KELD_BENCH_READ_CONNECTION set (bench/run load --standby) the lists and the customer search
// go to that read server as the client sends them (CDbQuery::Route::ReadServer), each counter's
// writes kept apart as in a program of its own.
//
// Prints the sign-in period's calls (p50 / p99 / max per procedure, then "sign-in p99: N ms"), the
// steady work measured after the last sign-in (per procedure, and the errors), which server took
// the steady work's calls and how much CPU each server used for it ("reads on the standby: P %"),
// reconciles every shop at the end, then "reconciliation errors: E" and last "ratio: X", the worst
// steady-state p99 over 250 ms. A list that missed what its counter had written before it (fewer
// of today's orders than the counter saw before plus those it placed since; the same for its
// transfers) counts as a reconciliation error.
#include "BenchDatabase.h"
#include "PoolingIni.h"
#include "app/VersionQuery.h"
#include "base/Message.h"
#include "base/Settings.h"
#include "db/CDbQuery.h"
#include "db/ReadRoute.h"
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
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The application name of the counter running on this thread, added to its connects.
thread_local std::u16string t_connectionTag;

} // namespace

// The driver manager's connect, with the calling counter's application name added to the
// connection string (psqlODBC hands "pqopt" to libpq). Every connect of CDbQuery comes through here.
extern "C" SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* in, SQLSMALLINT inLength,
                                               SQLWCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                                               SQLUSMALLINT completion)
{
    using Connect = SQLRETURN(SQL_API*)(SQLHDBC, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                        SQLSMALLINT*, SQLUSMALLINT);
    static const auto driverManager = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "SQLDriverConnectW"));
    if (!driverManager)
        return SQL_ERROR;
    if (t_connectionTag.empty() || inLength != SQL_NTS)
        return driverManager(hdbc, hwnd, in, inLength, out, outMax, outLength, completion);
    std::u16string tagged(reinterpret_cast<const char16_t*>(in));
    if (!tagged.empty() && tagged.back() != u';')
        tagged += u';';
    tagged += t_connectionTag;
    return driverManager(hdbc, hwnd, reinterpret_cast<SQLWCHAR*>(tagged.data()), SQL_NTS, out, outMax,
                         outLength, completion);
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

constexpr int kCountersPerShop = 3;
constexpr double kGoalMs = 250.0;
constexpr int kShownKinds = 10;                                 // diagnostic texts printed at the end
constexpr double kMinTypingSeconds = 3, kMaxTypingSeconds = 10; // from the login pane to the sign-in

const QDate kOleEpoch(1899, 12, 30);

double oleDay(int offset)
{
    return static_cast<double>(kOleEpoch.daysTo(QDate::currentDate().addDays(offset)));
}

// The shift as every counter sees it: the steady work is measured from `steady` (set once every
// counter has signed in) and ends at `stop`.
class Shift
{
public:
    bool Steady() const { return m_steady.load(); }
    void StartSteady() { m_steady = true; }
    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
    }
    // Waits until `until`; false when the shift stopped first.
    bool WaitUntil(Clock::time_point until)
    {
        std::unique_lock lock(m_mutex);
        return !m_wake.wait_until(lock, until, [this] { return m_stopped; });
    }
    void SignedIn() { ++m_signedIn; }
    int SignInsDone() const { return m_signedIn.load(); }

private:
    std::atomic<bool> m_steady{false};
    std::atomic<int> m_signedIn{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
};

// What one counter measured and was told.
struct Tally
{
    std::map<QString, std::vector<double>> ms[2]; // per procedure, during the sign-ins and after
    std::map<QString, int> errors[2];             // calls that showed a diagnostic box, per procedure
    std::vector<double> startAndSignIn;           // the version query and the sign-in together, per counter
    std::map<QString, int> shown;                 // the diagnostic boxes' texts, with the procedure
    int shop = 0;
    long long pointsDone = 0;      // transfers answered with code 1
    int ordersPlaced = 0;          // order calls answered with code 1
    int unknown = 0;               // writes whose outcome the counter could not learn
    int missedOwnWrites = 0;       // lists that showed less than the counter had written before them
    long long seriesCalls[2] = {}; // the calls of order series beyond their first (one timing each)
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
    Counter(int index, int shops, Clock::time_point start, double signInSeconds, int refreshSeconds,
            Shift& shift)
        : m_index(index), m_start(start), m_signInSeconds(signInSeconds), m_refreshSeconds(refreshSeconds),
          m_shift(shift), m_rng(static_cast<unsigned>(index) * 7919u + 17u)
    {
        m_login = QStringLiteral("load%1").arg(index % shops + 1, 4, 10, QLatin1Char('0'));
    }

    void Run();
    Tally& Result() { return m_tally; }

private:
    template <typename Body> double Timed(const QString& procedure, Body&& body);
    double Exponential(double mean) { return std::exponential_distribution<double>(1.0 / mean)(m_rng); }
    double Uniform(double from, double to) { return std::uniform_real_distribution<double>(from, to)(m_rng); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    bool StartAndSignIn();
    void Work();
    void TodaysOrders();
    int PlaceOrder();
    void Cancel();
    void Transfer();
    void ReadList(const QString& procedure, int fromDay, bool withChoice);
    void Coupons();
    bool WriteCall(CDbQuery& q, Answer& a, bool withBalance);
    // A list read whole: rows against what it must show at least.
    void Saw(int rows, int& seen, int& owed)
    {
        if (rows < seen + owed)
            ++m_tally.missedOwnWrites;
        seen = rows;
        owed = 0;
    }

    int m_index;
    Clock::time_point m_start;
    double m_signInSeconds;
    int m_refreshSeconds;
    Shift& m_shift;
    std::mt19937 m_rng;
    QString m_login;
    int m_group = 0, m_shop = 0, m_x = 0, m_y = 0;
    QString m_address;
    std::vector<int> m_customers;
    std::vector<int> m_received; // today's orders still received, from the last load
    // What a list must show at least: the rows seen last (rows are never removed) and those the
    // counter added since.
    int m_ordersSeen = 0, m_ordersOwed = 0, m_transfersSeen = 0, m_transfersOwed = 0;
    Tally m_tally;
};

// Runs one call as the clerk waits for it; its time in ms. A call belongs to the steady work when
// it starts after the last sign-in.
template <typename Body> double Counter::Timed(const QString& procedure, Body&& body)
{
    keld::MessageHold hold; // the boxes a clerk would see, counted instead of shown
    const int phase = m_shift.Steady() ? 1 : 0;
    const auto t0 = Clock::now();
    body();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    m_tally.ms[phase][procedure].push_back(ms);
    const std::vector<keld::Message> boxes = hold.Take();
    if (!boxes.empty())
        ++m_tally.errors[phase][procedure];
    for (const keld::Message& box : boxes)
        ++m_tally.shown[procedure + u": "_s + box.text.left(240)];
    return ms;
}

bool Counter::StartAndSignIn()
{
    // The program's start: the version query, run as the client runs it.
    double waited =
        Timed(QStringLiteral("xf_VersionGet"), [] { return keld::QueryVersion(nullptr).version > 0; });
    if (!m_shift.WaitUntil(Clock::now() +
                           std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(Uniform(kMinTypingSeconds, kMaxTypingSeconds)))))
        return false;
    bool accepted = false;
    waited += Timed(QStringLiteral("xf_Login_Check_Partner"), [this, &accepted] {
        CDbQuery q(QStringLiteral("xf_Login_Check_Partner"));
        q.MarkReadOnly();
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
        q.DrainResults();
        m_shop = id;
        m_group = group;
        m_x = x;
        m_y = y;
        m_address = QString::fromUtf16(reinterpret_cast<const char16_t*>(address));
        accepted = last == SQL_NO_DATA && id > 0;
        return accepted;
    });
    m_tally.startAndSignIn.push_back(waited);
    return accepted;
}

void Counter::TodaysOrders()
{
    Timed(QStringLiteral("xf_Partner_TodayOrderGet_PartnerWeb"), [this] {
        CDbQuery q(QStringLiteral("xf_Partner_TodayOrderGet_PartnerWeb"), CDbQuery::Route::ReadServer);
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
        int rows = 0;
        SQLRETURN f = SQL_ERROR;
        for (f = q.Fetch(); SQL_SUCCEEDED(f); f = q.Fetch()) {
            ++rows;
            if (state >= 0 && state <= 2)
                m_received.push_back(orderNo);
        }
        if (f == SQL_NO_DATA)
            Saw(rows, m_ordersSeen, m_ordersOwed);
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

// An order of one to three calls on one connection, as the order pane sends it; the calls made.
int Counter::PlaceOrder()
{
    const int calls = 1 + Pick(3);
    m_tally.seriesCalls[m_shift.Steady() ? 1 : 0] += calls - 1;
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
            ++m_ordersOwed;
        }
        return true;
    });
    return calls;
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
            CDbQuery q(QStringLiteral("xf_App_Partner_User_Search_PartnerWeb"), CDbQuery::Route::ReadServer);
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
        if (a.code == 1) {
            m_tally.pointsDone += points;
            ++m_transfersOwed;
        }
        return true;
    });
    // The payment pane lists the transfers again after each one.
    ReadList(QStringLiteral("xf_Partner_MileageToCustomer_List_PartnerWeb"), -30, false);
}

void Counter::ReadList(const QString& procedure, int fromDay, bool withChoice)
{
    Timed(procedure, [&] {
        CDbQuery q(procedure, CDbQuery::Route::ReadServer);
        q.AddInt(m_group);
        q.AddInt(m_shop);
        q.AddDate(oleDay(fromDay));
        q.AddDate(oleDay(1));
        if (withChoice)
            q.AddInt(0);
        if (!SQL_SUCCEEDED(q.Execute()))
            return false;
        int rows = 0;
        SQLRETURN f = SQL_ERROR;
        for (f = q.Fetch(); SQL_SUCCEEDED(f); f = q.Fetch())
            ++rows;
        if (f == SQL_NO_DATA && procedure == u"xf_Partner_MileageToCustomer_List_PartnerWeb")
            Saw(rows, m_transfersSeen, m_transfersOwed);
        return true;
    });
}

void Counter::Coupons()
{
    Timed(QStringLiteral("xf_Partner_Coupon_List_Get_PartnerWeb"), [this] {
        CDbQuery q(QStringLiteral("xf_Partner_Coupon_List_Get_PartnerWeb"), CDbQuery::Route::ReadServer);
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
    t_connectionTag = QStringLiteral("pqopt={application_name=counter%1}").arg(m_index + 1).toStdU16String();
    const bool started =
        m_shift.WaitUntil(m_start + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(Uniform(0, m_signInSeconds))));
    const bool signedIn = started && StartAndSignIn();
    m_shift.SignedIn();
    if (!signedIn)
        return;
    m_tally.shop = m_shop;
    TodaysOrders(); // the order pane opens after the sign-in
    Work();
}

void Counter::Work()
{
    enum Action
    {
        Board,       // the live board's refresh
        AfterSubmit, // the pane's refreshes after an order: one per call, 1 s and then every 3 s
        Order,
        CancelOrder,
        MileageTransfer,
        History,
        MileageLists,
        CouponList,
        kActions
    };
    const double meanSeconds[kActions] = {0, 0, 120, 300, 60, 180, 180, 300};
    constexpr auto kNever = Clock::time_point::max();
    auto after = [](double seconds) {
        return Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    Clock::time_point due[kActions];
    for (int a = 0; a < kActions; ++a)
        due[a] = after(Exponential(std::max(meanSeconds[a], 1.0)));
    due[Board] = m_refreshSeconds > 0 ? after(m_refreshSeconds) : kNever;
    due[AfterSubmit] = kNever;
    int refreshesLeft = 0;
    for (;;) {
        const int next = int(std::min_element(std::begin(due), std::end(due)) - std::begin(due));
        if (!m_shift.WaitUntil(due[next]))
            return;
        switch (next) {
        case Board:
            TodaysOrders();
            due[Board] = after(m_refreshSeconds);
            continue;
        case AfterSubmit:
            TodaysOrders();
            due[AfterSubmit] = --refreshesLeft > 0 ? after(3) : kNever;
            continue;
        case Order:
            refreshesLeft = PlaceOrder();
            due[AfterSubmit] = after(1);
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
        due[next] = after(Exponential(meanSeconds[next]));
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

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(u' ', 0, 2);
}

// The server's sessions of the client's login (the counters' connections, or PgBouncer's).
QString serverSessions()
{
    return psql({QStringLiteral("-c"),
                 QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                "AND usename <> 'postgres' AND backend_type = 'client backend'")});
}

// The processes of the server whose cluster folder is dir: the postmaster and its children, each
// with the fields of its /proc stat after the command name. Linux and a readable /proc only.
std::vector<std::pair<QString, QList<QByteArray>>> serverProcesses(const QString& dir)
{
    std::vector<std::pair<QString, QList<QByteArray>>> found;
    QFile pidFile(QDir(dir).filePath(QStringLiteral("data/postmaster.pid")));
    if (dir.isEmpty() || !pidFile.open(QIODevice::ReadOnly))
        return found;
    const QByteArray postmaster = pidFile.readLine().trimmed();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> rest = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (pid.toLatin1() == postmaster || (rest.size() >= 2 && rest[1] == postmaster))
            found.emplace_back(pid, rest);
    }
    return found;
}

// The memory of the server's processes (proportional set size, so the shared buffers count once):
// "P processes, M MB".
QString serverMemory(const QString& dir)
{
    long long kib = 0;
    int processes = 0;
    for (const auto& [pid, fields] : serverProcesses(dir)) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        ++processes;
        for (QByteArray line = rollup.readLine(); !line.isEmpty(); line = rollup.readLine())
            if (line.startsWith("Pss:"))
                kib += line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return processes == 0 ? QStringLiteral("?")
                          : QStringLiteral("%1 processes, %2 MB").arg(processes).arg(kib / 1024);
}

// The CPU time the server's processes have used, user and system, in seconds (of processes that
// still run: the counters' sessions last the whole run).
double serverCpuSeconds(const QString& dir)
{
    long long ticks = 0;
    for (const auto& [pid, fields] : serverProcesses(dir))
        if (fields.size() > 12)
            ticks += fields[11].toLongLong() + fields[12].toLongLong(); // utime, stime
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// A run with pooling off reads the driver manager's ini without its pooling entry.
bool usePoolingOff(const QTemporaryDir& dir)
{
    if (!WriteIniWithoutPooling(qEnvironmentVariable("ODBCSYSINI"), dir.path()))
        return false;
    qputenv("ODBCSYSINI", dir.path().toLocal8Bit()); // read at the process's first environment
    return true;
}

// Prints one table row per procedure; the worst p99 and the errors over them.
std::pair<double, int> printCalls(std::map<QString, std::vector<double>>& ms, std::map<QString, int>& errors,
                                  size_t* calls)
{
    double worstP99 = 0;
    int errorCount = 0;
    std::printf("  %-46s %7s %9s %9s %9s %7s\n", "procedure", "calls", "p50 ms", "p99 ms", "max ms",
                "errors");
    for (auto& [proc, v] : ms) {
        *calls += v.size();
        const double p50 = percentile(v, 0.50), p99 = percentile(v, 0.99), max = v.empty() ? 0 : v.back();
        worstP99 = std::max(worstP99, p99);
        errorCount += errors[proc];
        std::printf("  %-46s %7zu %9.1f %9.1f %9.1f %7d\n", qPrintable(proc), v.size(), p50, p99, max,
                    errors[proc]);
    }
    for (auto& [proc, n] : errors)
        if (!ms.contains(proc))
            errorCount += n;
    return {worstP99, errorCount};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int counters = 1000, seconds = 120;
    double signInSeconds = 60;
    bool pooling = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--seconds" && i + 1 < args.size())
            seconds = args[++i].toInt();
        else if (args[i] == u"--sign-in" && i + 1 < args.size())
            signInSeconds = args[++i].toDouble();
        else if (args[i] == u"--pooling" && i + 1 < args.size())
            pooling = args[++i] != u"off";
        else
            counters = args[i].toInt();
    }
    if (counters < 1 || seconds < 10 || signInSeconds < 0 || signInSeconds > 3600) {
        std::fprintf(stderr, "usage: bench_load [N] [--sign-in S] [--seconds S] [--pooling on|off]\n");
        return 2;
    }
    QTemporaryDir plainIni;
    if (!pooling && !usePoolingOff(plainIni))
        return 2;
    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    keld::SetSettingValue(QStringLiteral("DB_POOLING"), pooling);
    const QString readConnection = qEnvironmentVariable("KELD_BENCH_READ_CONNECTION");
    if (!readConnection.isEmpty()) {
        keld::SetSettingValue(QStringLiteral("DB_READ_CONNECTION"), readConnection);
        keld::ReadRoute::KeepWritesPerThread();
    }
    const QString primaryDir = qEnvironmentVariable("KELD_REFDB_DIR");
    const QString standbyDir = qEnvironmentVariable("KELD_REFDB_STANDBY_DIR");
    const int refreshSeconds = keld::OrderRefreshSeconds();
    // A connection or two per counter.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    const int shops = (counters + kCountersPerShop - 1) / kCountersPerShop;
    const int firstOrder =
        psql({QStringLiteral("-c"), QStringLiteral("SELECT max(order_no) + 1 FROM keld.orders")}).toInt();
    std::printf("counters: %d (%d shops), pooling %s, sign-ins spread over %.0f s, then %d s of steady work; "
                "today's list every %d s; %s\n",
                counters, shops, pooling ? "on (one pooled connection per counter and server)" : "off",
                signInSeconds, seconds, refreshSeconds,
                readConnection.isEmpty() ? "every call on the one server"
                                         : "the lists and the search on the standby when it may answer");
    std::printf("load average at the start: %s\n", qPrintable(loadAverage()));
    std::fflush(stdout);

    Shift shift;
    const auto start = Clock::now() + 1s;
    std::vector<std::unique_ptr<Counter>> all;
    std::vector<std::thread> threads;
    for (int i = 0; i < counters; ++i)
        all.push_back(std::make_unique<Counter>(i, shops, start, signInSeconds, refreshSeconds, shift));
    for (auto& c : all)
        threads.emplace_back([&c] { c->Run(); });
    // The steady work starts once every counter has signed in (or given up).
    while (shift.SignInsDone() < counters)
        std::this_thread::sleep_for(100ms);
    const double signInElapsed = std::chrono::duration<double>(Clock::now() - start).count();
    shift.StartSteady();
    const QString loadAtSteady = loadAverage();
    const auto steadyStart = Clock::now();
    keld::ReadRoute::TakeCounts();
    const double primaryCpuAtStart = serverCpuSeconds(primaryDir),
                 standbyCpuAtStart = serverCpuSeconds(standbyDir);
    std::this_thread::sleep_until(steadyStart + std::chrono::seconds(seconds));
    const keld::ReadRoute::Counts reads = keld::ReadRoute::TakeCounts();
    const double primaryCpu = serverCpuSeconds(primaryDir) - primaryCpuAtStart;
    const double standbyCpu = serverCpuSeconds(standbyDir) - standbyCpuAtStart;
    const QString sessions = serverSessions();
    const QString memory = serverMemory(primaryDir);
    const QString standbyMemory = serverMemory(standbyDir);
    const QString loadAtEnd = loadAverage();
    shift.Stop();
    for (auto& t : threads)
        t.join();
    const double steadyElapsed = std::chrono::duration<double>(Clock::now() - steadyStart).count();

    // Per procedure, over every counter.
    std::map<QString, std::vector<double>> ms[2];
    std::map<QString, int> errors[2];
    std::vector<double> startAndSignIn;
    std::map<QString, int> shown;
    std::map<int, long long> pointsByShop;
    std::map<int, int> placedByShop;
    std::set<int> cancelled;
    int unknown = 0, signedIn = 0, missedOwnWrites = 0;
    long long seriesCalls = 0;
    for (auto& c : all) {
        Tally& t = c->Result();
        for (int phase = 0; phase < 2; ++phase) {
            for (auto& [proc, v] : t.ms[phase])
                ms[phase][proc].insert(ms[phase][proc].end(), v.begin(), v.end());
            for (auto& [proc, n] : t.errors[phase])
                errors[phase][proc] += n;
        }
        startAndSignIn.insert(startAndSignIn.end(), t.startAndSignIn.begin(), t.startAndSignIn.end());
        for (const auto& [text, n] : t.shown)
            shown[text] += n;
        if (t.shop > 0) {
            ++signedIn;
            pointsByShop[t.shop] += t.pointsDone;
            placedByShop[t.shop] += t.ordersPlaced;
        }
        cancelled.insert(t.cancelled.begin(), t.cancelled.end());
        unknown += t.unknown;
        missedOwnWrites += t.missedOwnWrites;
        seriesCalls += t.seriesCalls[1];
    }

    size_t signInCalls = 0;
    std::printf("sign-in period: %.1f s, signed in: %d of %d (every call of the period, the work of the "
                "counters already signed in included)\n",
                signInElapsed, signedIn, counters);
    const auto [signInWorst, signInErrors] = printCalls(ms[0], errors[0], &signInCalls);
    std::vector<double>& signIns = ms[0][QStringLiteral("xf_Login_Check_Partner")];
    const double signInP50 = percentile(signIns, 0.5), signInP99 = percentile(signIns, 0.99);
    std::printf(
        "sign-in p50: %.0f ms, max: %.0f ms; start-up and sign-in together p99: %.0f ms; errors in the "
        "period: %d; worst p99 of the period: %.0f ms\n",
        signInP50, signIns.empty() ? 0.0 : signIns.back(), percentile(startAndSignIn, 0.99), signInErrors,
        signInWorst);
    std::printf("sign-in p99: %.0f ms\n", signInP99);

    size_t calls = 0;
    std::printf("steady work: %.1f s after the last sign-in (load average %s at its start, %s at its end; "
                "server sessions of the client login at its end: %s; the server's memory: %s)\n",
                steadyElapsed, qPrintable(loadAtSteady), qPrintable(loadAtEnd), qPrintable(sessions),
                qPrintable(memory));
    const auto [worstP99, errorCount] = printCalls(ms[1], errors[1], &calls);
    std::printf("calls: %zu, %.1f per second; errors: %d; outcomes unknown (whole run): %d\n", calls,
                double(calls) / steadyElapsed, errorCount, unknown);
    // Which server took the steady work's calls, and the CPU each used for it.
    const long long readCalls = reads.onReadServer + reads.onPrimary;
    const long long procedureCalls = static_cast<long long>(calls) + seriesCalls;
    const long long onPrimary = procedureCalls - reads.onReadServer;
    std::printf(
        "procedure calls on the primary: %lld of %lld (%.1f %%); server CPU in the steady work: primary "
        "%.1f s (%.1f %% of one core)",
        onPrimary, procedureCalls, procedureCalls ? 100.0 * double(onPrimary) / double(procedureCalls) : 0.0,
        primaryCpu, 100.0 * primaryCpu / steadyElapsed);
    if (!standbyDir.isEmpty())
        std::printf(", standby %.1f s (%.1f %% of one core; its memory: %s)", standbyCpu,
                    100.0 * standbyCpu / steadyElapsed, qPrintable(standbyMemory));
    std::printf("\n");
    if (!readConnection.isEmpty()) {
        std::printf(
            "lists and searches: %lld, on the standby %lld, on the primary %lld (of them %lld sent to the "
            "standby first, which failed)\n",
            readCalls, reads.onReadServer, reads.onPrimary, reads.retriedOnPrimary);
        std::printf("reads on the standby: %.1f %%\n",
                    readCalls ? 100.0 * double(reads.onReadServer) / double(readCalls) : 0.0);
    }

    if (!shown.empty()) {
        std::printf("diagnostic boxes (whole run), the first %d kinds:\n", kShownKinds);
        int kinds = 0;
        for (const auto& [text, n] : shown)
            if (++kinds <= kShownKinds)
                std::printf("  %d x %s\n", n, qPrintable(text));
    }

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
    std::printf("  lists that missed what their counter had written before them: %d\n", missedOwnWrites);
    reconciliationErrors += missedOwnWrites;
    std::printf("reconciliation errors: %d\n", reconciliationErrors);
    std::printf("ratio: %.3f\n", worstP99 / kGoalMs);
    return 0;
}
