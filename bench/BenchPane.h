#pragma once
// What the list benchmarks share: the window a pane finds as its host, with a shop signed in; the
// plain-ODBC fetch of a list into its pane's fetch row; one load of a pane's list; the two sides
// paired in rounds; the process's peak memory (Linux).
#include "PlainOdbc.h"
#include "RoundRatio.h"
#include "grid/ReportControl.h"
#include "order/OrderRow.h"
#include "session/Session.h"
#include "ui/ListPane.h"

#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

class BenchHost : public QWidget, public keld::ISectionHost
{
public:
    BenchHost(int group, int shop)
    {
        keld::Shop signedIn;
        signedIn.nGroupId = group;
        signedIn.nPartnerId = shop;
        session.SignIn(signedIn);
    }
    int ShowSection(int) override { return 0; }
    keld::Session& GetSession() override { return session; }
    keld::Session session;
};

// The rows of a list call through the ODBC API alone, into one bound fetch row fixed up after
// every fetch.
template <class Row> int PlainFetch(const std::u16string& connection, const std::u16string& call)
{
    PlainOdbc odbc(connection);
    const SQLHSTMT stmt = odbc.stmt;
    Row row;
    ClearRow(row);
    BindRow(row, stmt);
    int rows = 0;
    if (odbc.Execute(call))
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            FixRow(row);
            ++rows;
        }
    return rows;
}

inline int PlainFetchOrders(const std::u16string& connection, const std::u16string& call)
{
    return PlainFetch<OrderRow>(connection, call);
}

// One reload of the pane's list, until the rows are in and painted once.
inline int LoadAndPaint(keld::ListPane& pane)
{
    pane.OnSearch();
    pane.m_wndReport->viewport()->repaint();
    return pane.m_wndReport->GetRowCount();
}

// The times in milliseconds of the plain side and of the pane, paired in rounds: a round runs
// plain, pane, pane, plain, so that each side goes first once (the pane is slower right after the
// plain fetch than before it: the heap the fetch gave back), and gives its own ratio, the pane's
// two loads over the plain side's two.
struct PairedTimes
{
    std::vector<double> plainMs, paneMs, ratios;
    double plain() const { return Median(plainMs); }
    double pane() const { return Median(paneMs); }
};
template <class Plain, class Pane> PairedTimes TimePaired(int rounds, Plain&& plain, Pane&& pane)
{
    PairedTimes times;
    QElapsedTimer timer;
    const auto timed = [&timer](auto&& side) {
        timer.start();
        side();
        return timer.nsecsElapsed() / 1e6;
    };
    for (int round = 0; round < rounds; ++round) {
        const double plainA = timed(plain);
        const double paneA = timed(pane);
        const double paneB = timed(pane);
        const double plainB = timed(plain);
        times.plainMs.insert(times.plainMs.end(), {plainA, plainB});
        times.paneMs.insert(times.paneMs.end(), {paneA, paneB});
        times.ratios.push_back((paneA + paneB) / (plainA + plainB));
    }
    return times;
}

// Peak resident memory since the last ResetPeak, in KiB (Linux; -1 elsewhere).
inline long long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
