// 1,000 stored-procedure calls (connect, call, fetch, release) through CDbQuery, and the same calls
// written with plain ODBC, interleaved in rounds so all sides see the same machine load. Plain ODBC
// runs twice: with the handles kept for the whole run and connected for each call, as CDbQuery
// does (the ratio is against this side), and with new handles for every call.
#include "BenchDatabase.h"
#include "PlainOdbc.h"
#include "base/Settings.h"
#include "db/CDbQuery.h"
#include "db/DbSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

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
class KeptHandles
{
public:
    // Allocates only the environment and the unconnected handle. This happens once, outside the
    // timed calls.
    explicit KeptHandles(std::u16string connection) : m_connection(std::move(connection))
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    ~KeptHandles()
    {
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    KeptHandles(const KeptHandles&) = delete;
    KeptHandles& operator=(const KeptHandles&) = delete;

    int Call()
    {
        SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(5)),
                          0);
        SQLWCHAR out[256];
        SQLSMALLINT outLength = 0;
        // A failed connect returns before a statement exists, so there is nothing to release; the
        // 0 then upsets the sum in main.
        if (!SQL_SUCCEEDED(SQLDriverConnectW(m_dbc, nullptr, wide(m_connection), SQL_NTS, out, 256,
                                             &outLength, SQL_DRIVER_NOPROMPT)))
            return 0;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        SQLSMALLINT version = 0;
        double serverTime = 0;
        SQLWCHAR updater[64];
        SQLLEN i1 = 0, i2 = 0, i3 = 0;
        SQLBindCol(stmt, 1, SQL_C_SSHORT, &version, 0, &i1);
        SQLBindCol(stmt, 2, SQL_C_DOUBLE, &serverTime, 0, &i2);
        SQLBindCol(stmt, 3, SQL_C_WCHAR, updater, sizeof updater, &i3);
        static const std::u16string call = u"{ call xf_VersionGet('KELD')}";
        if (SQL_SUCCEEDED(SQLExecDirectW(stmt, wide(call), SQL_NTS)))
            while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            }
        // The statement goes before the disconnect, while m_env and m_dbc stay allocated for the
        // next call.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(m_dbc);
        return version;
    }

private:
    // ODBC takes a non-const pointer even for input; the cast relies on SQLWCHAR being 16 bits
    // wide.
    static SQLWCHAR* wide(const std::u16string& text)
    {
        return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.c_str()));
    }

    std::u16string m_connection;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must exist before the first CDbQuery and outlive the last, because its temporary directory
    // holds the settings with the connection string.
    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    const std::u16string plainConnection = database.PlainConnection();

    constexpr int kCalls = 1000, kRounds = 20;
    KeptHandles kept(plainConnection);
    qint64 wrappedNs = 0, keptNs = 0, perCallNs = 0;
    // Sums the versions so that agreement gives zero: CDbQuery adds v, the kept handles add -v,
    // and the third side adds v - 106. With 106 everywhere, a round gives 5300 - 5300 + 0 = 0. If
    // every call failed, the third side would still leave -106 per call, so the run would not
    // pass.
    int check = 0;
    // 1000 / 20 = 50 calls per side and round. The division drops a remainder, which is why the
    // report counts n * kRounds rather than kCalls.
    const int n = kCalls / kRounds;
    // Times a batch of n calls as a whole, which keeps the cost of reading the clock out of the
    // single call, and adds it to that side's total.
    const auto timed = [&](qint64& total, const auto& call) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i)
            check += call();
        total += timer.nsecsElapsed();
    };
    // Each side goes first, second and last equally often, so that warm-up and load drift favour
    // none.
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            // Round 0 runs CDbQuery, kept, new handles; round 1 starts with kept and round 2 with
            // new handles.
            switch ((round + k) % 3) {
            case 0:
                timed(wrappedNs, [] { return throughDbQuery(); });
                break;
            case 1:
                timed(keptNs, [&] { return -kept.Call(); });
                break;
            default:
                timed(perCallNs, [&] { return plainOdbc(plainConnection) - 106; });
            }
        }
    }
    if (check != 0) {
        std::fprintf(stderr, "the sides read different versions\n");
        return 1;
    }
    const int calls = n * kRounds;
    // Half a second in total, 500,000,000 ns over 1000 calls, prints as 0.500 s and 0.500 ms per
    // call.
    const auto report = [calls](const char* name, qint64 ns) {
        std::printf("%-40s %d calls in %.3f s (%.3f ms per call)\n", name, calls, ns / 1e9, ns / 1e6 / calls);
    };
    report("CDbQuery:", wrappedNs);
    report("plain ODBC, handles kept:", keptNs);
    report("plain ODBC, new handles per call:", perCallNs);
    // Below 1 means CDbQuery took less time than the kept handles; the side with new handles is
    // printed but does not enter the ratio.
    std::printf("ratio: %.3f\n", static_cast<double>(wrappedNs) / static_cast<double>(keptNs));
    return 0;
}
