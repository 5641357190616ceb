// Connection reuse: stored-procedure calls through CDbQuery with a new connection per call (the
// driver manager without pooling), the same calls through CDbQuery with the driver manager's pool,
// and the floor: the same calls as plain ODBC statements on one connection kept open.
//
// Each CDbQuery side runs in a worker process of its own (PoolingIni.h) (this program again, with
// --worker), started once and driven over its standard input in rounds. The floor runs in the
// pooled worker, in the same thread and over the same server process as the pooled calls (its
// connection is the pooled one, held open for its turn): a call takes 50-100 µs here, and two
// client and server processes placed on other cores of the machine differ by as much (measured:
// 35 µs a call with client and server on one core, 75-80 µs on two). Each round gives a ratio of
// its own; the figures are their medians. Last, the pooled worker makes 10,000 more calls and
// reports how much its resident set grew per call.
#include "BenchDatabase.h"
#include "PlainOdbc.h"
#include "PoolingIni.h"
#include "RoundRatio.h"
#include "db/CDbQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// 100 rounds: 20 pooled calls and 20 on the open connection each, 2 calls with a connection each
// (about 10 ms a call).
constexpr int kRounds = 100;
constexpr int kPooledPerRound = 20;
constexpr int kNewPerRound = 2;
constexpr int kWarmUp = 20;
constexpr int kGrowthCalls = 10000;

struct Version
{
    SQLSMALLINT version = 0;
    double serverTime = 0;
    SQLWCHAR updater[64] = {};
    SQLLEN i1 = 0, i2 = 0, i3 = 0;
};

int throughDbQuery()
{
    CDbQuery q(QStringLiteral("xf_VersionGet"));
    q.AddText(QStringLiteral("KELD"));
    Version v;
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_SSHORT, &v.version, 0, &v.i1);
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_DOUBLE, &v.serverTime, 0, &v.i2);
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_WCHAR, v.updater, sizeof v.updater,
               &v.i3);
    const SQLRETURN rc = q.Execute();
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        for (SQLRETURN f = q.Fetch(); f != SQL_ERROR && f != SQL_NO_DATA; f = q.Fetch()) {
        }
    return v.version;
}

// One statement on the open connection, bound and fetched the same way.
int onOpenConnection(SQLHDBC dbc)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    Version v;
    SQLBindCol(stmt, 1, SQL_C_SSHORT, &v.version, 0, &v.i1);
    SQLBindCol(stmt, 2, SQL_C_DOUBLE, &v.serverTime, 0, &v.i2);
    SQLBindCol(stmt, 3, SQL_C_WCHAR, v.updater, sizeof v.updater, &v.i3);
    static const std::u16string call = u"{ call xf_VersionGet('KELD')}";
    if (SQL_SUCCEEDED(SQLExecDirectW(
            stmt, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(call.c_str())), SQL_NTS)))
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return v.version;
}

// Nanoseconds for n calls on the floor's connection (handles kept for the worker's life, connected
// for a turn of calls to the pool's connection, the one the pooled calls use), opened before and
// closed after the timing; -1 when a call did not read the version.
qint64 floorTurn(PlainHandles& open, int n)
{
    if (!open.Connect())
        return -1;
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    for (int i = 0; i < n; ++i)
        ok = onOpenConnection(open.dbc()) == 106 && ok;
    const qint64 ns = timer.nsecsElapsed();
    open.Disconnect();
    return ok ? ns : -1;
}

// The resident set of this process in bytes (Linux; 0 elsewhere).
long long residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The worker: answers each line "N" with the nanoseconds that N calls took, or -1 when a call
// did not read the version, "floor N" with the same for N calls on one open connection, and the
// line "growth" with the bytes its resident set grew per call over kGrowthCalls calls.
int worker()
{
    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    keld::SetSettingValue(QStringLiteral("DB_POOLING"), qEnvironmentVariable("KELD_BENCH_POOLING") == u"1");
    for (int i = 0; i < kWarmUp; ++i)
        throughDbQuery();
    PlainHandles open(database.PlainConnection());
    floorTurn(open, kWarmUp);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("floor ", 0) == 0) {
            std::printf("%lld\n", static_cast<long long>(floorTurn(open, std::stoi(line.substr(6)))));
            std::fflush(stdout);
            continue;
        }
        if (line == "growth") {
            const long long before = residentBytes();
            for (int i = 0; i < kGrowthCalls; ++i)
                throughDbQuery();
            std::printf("%lld\n", (residentBytes() - before) / kGrowthCalls);
            std::fflush(stdout);
            continue;
        }
        const int n = std::stoi(line);
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        for (int i = 0; i < n; ++i)
            ok = throughDbQuery() == 106 && ok;
        std::printf("%lld\n", ok ? static_cast<long long>(timer.nsecsElapsed()) : -1LL);
        std::fflush(stdout);
    }
    return 0;
}

class Worker
{
public:
    Worker(const QString& odbcSysIni, bool pooling)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ODBCSYSINI"), odbcSysIni);
        env.insert(QStringLiteral("KELD_BENCH_POOLING"), pooling ? QStringLiteral("1") : QStringLiteral("0"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--worker")});
    }
    ~Worker()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Nanoseconds for n calls; negative on failure.
    qint64 Run(int n) { return Ask(QByteArray::number(n)); }
    // Nanoseconds for n calls on one open connection; negative on failure.
    qint64 Floor(int n) { return Ask("floor " + QByteArray::number(n)); }
    // Bytes of growth per call over a long series.
    qint64 Growth() { return Ask("growth"); }

private:
    qint64 Ask(const QByteArray& line)
    {
        m_process.write(line + '\n');
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(600000))
                return -1;
        return m_process.readLine().trimmed().toLongLong();
    }

    QProcess m_process;
};

void report(const char* name, int calls, qint64 ns)
{
    std::printf("%-52s %5d calls in %8.3f s (%7.3f ms per call)\n", name, calls, ns / 1e9, ns / 1e6 / calls);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--worker")))
        return worker();

    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    const QString pooledIni = qEnvironmentVariable("ODBCSYSINI");
    QTemporaryDir plainIni;
    if (!WriteIniWithoutPooling(pooledIni, plainIni.path())) {
        std::fprintf(stderr, "cannot read %s/odbcinst.ini\n", qPrintable(pooledIni));
        return 2;
    }
    Worker perCall(plainIni.path(), false);
    Worker pooled(pooledIni, true);

    qint64 perCallNs = 0, pooledNs = 0, floorNs = 0;
    std::vector<double> speedups, ratios;
    for (int round = 0; round < kRounds; ++round) {
        // Each side goes first, second and last equally often.
        qint64 ns[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int side = (round + k) % 3;
            ns[side] = side == 0   ? perCall.Run(kNewPerRound)
                       : side == 1 ? pooled.Run(kPooledPerRound)
                                   : pooled.Floor(kPooledPerRound);
            if (ns[side] < 0) {
                std::fprintf(stderr, "%s: a call failed\n",
                             side == 0   ? "per-call connect"
                             : side == 1 ? "pooled"
                                         : "floor");
                return 1;
            }
        }
        perCallNs += ns[0];
        pooledNs += ns[1];
        floorNs += ns[2];
        speedups.push_back((double(ns[0]) / kNewPerRound) / (double(ns[1]) / kPooledPerRound));
        ratios.push_back(double(ns[1]) / double(ns[2]));
    }
    report("CDbQuery, a new connection per call:", kRounds * kNewPerRound, perCallNs);
    report("CDbQuery, the driver manager's pool:", kRounds * kPooledPerRound, pooledNs);
    report("floor, plain ODBC on one open connection:", kRounds * kPooledPerRound, floorNs);
    std::printf("speedup: %.1f (median of %d rounds)\n", Median(speedups), kRounds);
    std::printf("bytes per call: %lld\n", static_cast<long long>(pooled.Growth()));
    PrintRoundRatio(ratios);
    return 0;
}
