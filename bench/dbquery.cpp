// 1,000 stored-procedure calls (connect, call, fetch, release) through CDbQuery, and the same calls
// written with plain ODBC, interleaved in rounds so both see the same machine load.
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

int throughDbQuery()
{
    CDbQuery q(QStringLiteral("xf_VersionGet"));
    q.AddText(QStringLiteral("KELD"));
    SQLSMALLINT version = 0;
    double serverTime = 0;
    SQLWCHAR updater[64];
    SQLLEN i1 = 0, i2 = 0, i3 = 0;
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_SSHORT, &version, 0, &i1);
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_DOUBLE, &serverTime, 0, &i2);
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_WCHAR, updater, sizeof updater, &i3);
    const SQLRETURN rc = q.Execute();
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        for (SQLRETURN f = q.Fetch(); f != SQL_ERROR && f != SQL_NO_DATA; f = q.Fetch()) {
        }
    return version;
}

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    const std::u16string plainConnection = database.PlainConnection();

    constexpr int kCalls = 1000, kRounds = 20;
    qint64 wrappedNs = 0, plainNs = 0;
    int check = 0;
    QElapsedTimer timer;
    auto wrapped = [&] {
        timer.start();
        for (int i = 0; i < kCalls / kRounds; ++i)
            check += throughDbQuery();
        wrappedNs += timer.nsecsElapsed();
    };
    auto plain = [&] {
        timer.start();
        for (int i = 0; i < kCalls / kRounds; ++i)
            check -= plainOdbc(plainConnection);
        plainNs += timer.nsecsElapsed();
    };
    // Alternating which side goes first keeps warm-up and load drift from favouring either.
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            wrapped();
            plain();
        } else {
            plain();
            wrapped();
        }
    }
    if (check != 0) {
        std::fprintf(stderr, "the two ways read different versions\n");
        return 1;
    }
    std::printf("CDbQuery: %d calls in %.3f s (%.3f ms per call)\n", kCalls, wrappedNs / 1e9,
                wrappedNs / 1e6 / kCalls);
    std::printf("plain ODBC: %d calls in %.3f s (%.3f ms per call)\n", kCalls, plainNs / 1e9,
                plainNs / 1e6 / kCalls);
    std::printf("ratio: %.3f\n", static_cast<double>(wrappedNs) / static_cast<double>(plainNs));
    return 0;
}
