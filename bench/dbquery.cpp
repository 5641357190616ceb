// Stored-procedure calls (connect, call, fetch, release) through CDbQuery, and the same calls written
// with plain ODBC, paired in rounds: each round runs every side once, in turn, so all sides see the
// same machine. Plain ODBC runs twice: with the handles kept for the whole run and connected for
// each call, as CDbQuery does (the ratio is against this side), and with new handles for every call.
// Every side takes the same pooled connection from the driver manager, so all of them talk to the
// same server process: the ratio compares the client's work alone. Beside the wall times it prints
// the thread CPU time per call of each side, and what CDbQuery adds to it.
//
// Until the sides warmed up first, CDbQuery's side paid for the process's first server connection
// (about 24 ms: a server process and a SCRAM exchange), some 0.3 on a ratio of 1,000 calls, which
// bench/run pooling, warmed up, never showed. That one ran its floor in a process of its own, with a
// server process of its own; now it runs it beside the pooled calls (see pooling.cpp).
#include "BenchDatabase.h"
#include "PlainOdbc.h"
#include "RoundRatio.h"
#include "base/Settings.h"
#include "db/CDbQuery.h"
#include "db/DbSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// One timed call through the wrapper. The version it returns feeds the cross-check in main; it
// stays 0 when no row arrives.
int throughDbQuery()
{
    CDbQuery q(QStringLiteral("xf_VersionGet"));
    q.AddText(QStringLiteral("KELD"));
    SQLSMALLINT version = 0;
    double serverTime = 0;
    SQLWCHAR updater[64];
    SQLLEN i1 = 0, i2 = 0, i3 = 0;
    // m_nColumn supplies each column number and moves on, so the binds must keep the order of the
    // result's columns.
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_SSHORT, &version, 0, &i1);
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_DOUBLE, &serverTime, 0, &i2);
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_WCHAR, updater, sizeof updater, &i3);
    const SQLRETURN rc = q.Execute();
    // Fetch fills the bound variables, so the body is empty; reading on to the end makes every
    // side do the full fetch.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        for (SQLRETURN f = q.Fetch(); f != SQL_ERROR && f != SQL_NO_DATA; f = q.Fetch()) {
        }
    return version;
}

// Allocates, connects, calls and, through the destructor of PlainOdbc, releases everything, so the
// whole life of the handles falls inside the measured time.
int plainOdbc(const std::u16string& connection)
{
    PlainOdbc odbc(connection);
    SQLSMALLINT version = 0;
    double serverTime = 0;
    SQLWCHAR updater[64];
    SQLLEN i1 = 0, i2 = 0, i3 = 0;
    SQLBindCol(odbc.stmt, 1, SQL_C_SSHORT, &version, 0, &i1);
    SQLBindCol(odbc.stmt, 2, SQL_C_DOUBLE, &serverTime, 0, &i2);
    SQLBindCol(odbc.stmt, 3, SQL_C_WCHAR, updater, sizeof updater, &i3);
    if (odbc.Execute(u"{ call xf_VersionGet('KELD')}"))
        while (SQL_SUCCEEDED(SQLFetch(odbc.stmt))) {
        }
    return version;
}

// The handles kept, connected and disconnected around each call.
int keptHandles(PlainHandles& kept)
{
    if (!kept.Connect())
        return 0;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, kept.dbc(), &stmt);
    SQLSMALLINT version = 0;
    double serverTime = 0;
    SQLWCHAR updater[64];
    SQLLEN i1 = 0, i2 = 0, i3 = 0;
    SQLBindCol(stmt, 1, SQL_C_SSHORT, &version, 0, &i1);
    SQLBindCol(stmt, 2, SQL_C_DOUBLE, &serverTime, 0, &i2);
    SQLBindCol(stmt, 3, SQL_C_WCHAR, updater, sizeof updater, &i3);
    static const std::u16string call = u"{ call xf_VersionGet('KELD')}";
    if (SQL_SUCCEEDED(SQLExecDirectW(
            stmt, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(call.c_str())), SQL_NTS)))
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    kept.Disconnect();
    return version;
}

// The CPU time this thread has used, in nanoseconds.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Side
{
    explicit Side(const char* sideName) : name(sideName) {}
    const char* name;
    qint64 wallNs = 0;
    qint64 cpuNs = 0;
    std::vector<double> roundNs;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    const std::u16string plainConnection = database.PlainConnection();

    // 200 rounds of 25 calls a side: a round takes a few milliseconds, and the median of the
    // rounds' ratios moves by less than 0.02 from one run to the next on a quiet machine.
    constexpr int kRounds = 200, kCallsPerRound = 25, kWarmUp = 200;
    PlainHandles kept(plainConnection);
    int check = 0;
    for (int i = 0; i < kWarmUp; ++i)
        check += throughDbQuery() - keptHandles(kept) + plainOdbc(plainConnection) - 106;
    Side sides[3] = {Side("CDbQuery:"), Side("plain ODBC, handles kept:"),
                     Side("plain ODBC, new handles per call:")};
    const auto timed = [&](Side& side, const auto& call) {
        QElapsedTimer timer;
        const qint64 cpu = threadCpuNs();
        timer.start();
        for (int i = 0; i < kCallsPerRound; ++i)
            check += call();
        const qint64 ns = timer.nsecsElapsed();
        side.cpuNs += threadCpuNs() - cpu;
        side.wallNs += ns;
        side.roundNs.push_back(double(ns));
    };
    // Each side goes first, second and last equally often, so that warm-up and load drift favour
    // none.
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            switch ((round + k) % 3) {
            case 0:
                timed(sides[0], [] { return throughDbQuery(); });
                break;
            case 1:
                timed(sides[1], [&] { return -keptHandles(kept); });
                break;
            default:
                timed(sides[2], [&] { return plainOdbc(plainConnection) - 106; });
            }
        }
    }
    if (check != 0) {
        std::fprintf(stderr, "the sides read different versions\n");
        return 1;
    }
    constexpr int calls = kCallsPerRound * kRounds;
    std::printf("every side in this thread over the same pooled server connection, after %d calls each\n",
                kWarmUp);
    for (const Side& side : sides)
        std::printf("%-36s %d calls in %.3f s (%.1f µs per call), CPU %.1f µs per call\n", side.name, calls,
                    side.wallNs / 1e9, side.wallNs / 1e3 / calls, side.cpuNs / 1e3 / calls);
    std::printf("added CPU per call: %.1f µs\n", (sides[0].cpuNs - sides[1].cpuNs) / 1e3 / calls);
    std::vector<double> againstNewHandles, ratios;
    for (int round = 0; round < kRounds; ++round) {
        ratios.push_back(sides[0].roundNs[round] / sides[1].roundNs[round]);
        againstNewHandles.push_back(sides[0].roundNs[round] / sides[2].roundNs[round]);
    }
    PrintRoundRatio(againstNewHandles, "ratio against new handles per call");
    PrintRoundRatio(ratios);
    return 0;
}
