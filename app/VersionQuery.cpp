/*
 * Fetches the current version numbers and the server's time from the database and turns them into
 * a start-up decision. QueryVersion copies the bound result columns into a VersionInfo;
 * VersionCheck runs it on a worker thread and brings back the result together with the boxes
 * raised on the way. The version received goes to ChooseStartBranch, where 0, the value left when
 * no row came, selects Exit.
 */
#include "app/VersionQuery.h"

#include "base/Clock.h"
#include "db/CDbQuery.h"
#include "db/ColumnBinder.h"
#include "db/FetchedText.h"
#include "db/OleDate.h"

namespace keld {

VersionInfo QueryVersion(IClock* clock)
{
    VersionInfo info;
    SQLSMALLINT version = 0;
    double serverTime = 0.0;
    SQLWCHAR updater[64] = {};
    // timeInd starts as null, so a time column that was never filled counts as not received.
    SQLLEN versionInd = 0, timeInd = SQL_NULL_DATA, updaterInd = 0;
    bool fetchedRow = false;
    {
        CDbQuery query(QStringLiteral("xf_VersionGet"));
        query.MarkReadOnly();
        query.AddText(QString::fromLatin1(kProductCode));
        ColumnBinder bind(query);
        bind.Short(version, versionInd);
        bind.Double(serverTime, timeInd);
        bind.Text(updater, updaterInd);
        const SQLRETURN rc = query.Execute();
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
            // Each row lands in the same bound variables, so the last one fetched counts.
            for (SQLRETURN f = query.Fetch(); f != SQL_ERROR && f != SQL_NO_DATA; f = query.Fetch())
                fetchedRow = true;
        }
        info.setupMissing = query.SetupMissing();
    }
    if (!fetchedRow)
        return info;
    info.version = versionInd == SQL_NULL_DATA ? 0 : version;
    info.updaterVersion = FetchedText(updater, updaterInd);
    info.serverTimeReceived = timeInd != SQL_NULL_DATA;
    info.serverTime = serverTime;
    // A missing server time would read as 1900-01-01: the clock is left alone then.
    if (clock && info.serverTimeReceived)
        clock->SetLocalTime(OleDateToDateTime(ServerDaysToOle(serverTime)));
    return info;
}

VersionCheck::VersionCheck(IClock* clock)
{
    ProgramName(); // settles the program's path, which the worker reads, on this thread
    // The worker uses the clock pointer, so the clock has to outlive this object.
    m_answer = std::async(std::launch::async, [clock] {
        MessageHold hold;
        VersionInfo info = QueryVersion(clock);
        return std::pair{std::move(info), hold.Take()};
    });
}

VersionCheck::~VersionCheck()
{
    // An answer nobody asked for still has to end before the application object goes.
    if (m_answer.valid())
        m_answer.wait();
}

VersionInfo VersionCheck::Result()
{
    // get() empties the future: a second call has nothing to read, and the destructor nothing to
    // wait for.
    auto [info, messages] = m_answer.get();
    ShowMessages(messages);
    return info;
}

StartBranch ChooseStartBranch(int version)
{
    if (version <= 0)
        return StartBranch::Exit;
    // A lower number leads to Update as well: with 106 running, both 105 and 107 do.
    return version == kOwnVersion ? StartBranch::MainWindow : StartBranch::Update;
}

QString VersionLabel(int version)
{
    // 1203 gives "Ver 12. 03": 1203 / 100 is 12, and the remainder 3 is padded to two digits.
    return QStringLiteral("Ver %1. %2").arg(version / 100).arg(version % 100, 2, 10, QLatin1Char('0'));
}

} // namespace keld
