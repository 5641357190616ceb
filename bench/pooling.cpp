// Connection reuse: 1,000 stored-procedure calls through CDbQuery with a new connection per call
// (the driver manager without pooling), the same calls through CDbQuery with the driver manager's
// pool, and the floor: the same calls as plain ODBC statements on one connection kept open.
//
// Each CDbQuery side runs in a worker process of its own (PoolingIni.h) (this program again, with --worker),
// started once and driven over its standard input in rounds that alternate with the floor's, so that all
// three see the same load. Last, the pooled worker makes 10,000 more calls and reports how much its
// resident set grew per call.
#include "BenchDatabase.h"
#include "PlainOdbc.h"
#include "PoolingIni.h"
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

constexpr int kCalls = 1000;
constexpr int kRounds = 10;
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
int onOpenConnection(PlainOdbc& odbc)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc, &stmt);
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
// did not read the version, and the line "growth" with the bytes its resident set grew per call
// over kGrowthCalls calls.
int worker()
{
    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    keld::SetSettingValue(QStringLiteral("DB_POOLING"), qEnvironmentVariable("KELD_BENCH_POOLING") == u"1");
    for (int i = 0; i < kWarmUp; ++i)
        throughDbQuery();
    std::string line;
    while (std::getline(std::cin, line)) {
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

void report(const char* name, qint64 ns)
{
    std::printf("%-52s %d calls in %8.3f s (%7.3f ms per call)\n", name, kCalls, ns / 1e9, ns / 1e6 / kCalls);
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
    PlainOdbc open(database.PlainConnection());
    for (int i = 0; i < kWarmUp; ++i)
        onOpenConnection(open);

    qint64 perCallNs = 0, pooledNs = 0, floorNs = 0;
    const int n = kCalls / kRounds;
    for (int round = 0; round < kRounds; ++round) {
        // Each side goes first, second and last equally often.
        for (int k = 0; k < 3; ++k) {
            switch ((round + k) % 3) {
            case 0: {
                const qint64 ns = perCall.Run(n);
                if (ns < 0)
                    return std::fprintf(stderr, "per-call connect: a call failed\n"), 1;
                perCallNs += ns;
                break;
            }
            case 1: {
                const qint64 ns = pooled.Run(n);
                if (ns < 0)
                    return std::fprintf(stderr, "pooled: a call failed\n"), 1;
                pooledNs += ns;
                break;
            }
            default: {
                QElapsedTimer timer;
                timer.start();
                for (int i = 0; i < n; ++i)
                    if (onOpenConnection(open) != 106)
                        return std::fprintf(stderr, "floor: a call failed\n"), 1;
                floorNs += timer.nsecsElapsed();
            }
            }
        }
    }
    report("CDbQuery, a new connection per call:", perCallNs);
    report("CDbQuery, the driver manager's pool:", pooledNs);
    report("floor, plain ODBC on one open connection:", floorNs);
    std::printf("speedup: %.1f\n", static_cast<double>(perCallNs) / static_cast<double>(pooledNs));
    std::printf("bytes per call: %lld\n", static_cast<long long>(pooled.Growth()));
    std::printf("ratio: %.3f\n", static_cast<double>(pooledNs) / static_cast<double>(floorNs));
    return 0;
}
