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

// The times in milliseconds of the plain side and of the pane, paired in rounds: the two sides of a
// round run one after the other, taking turns to go first, so that they see the same machine, and
// each round gives its own ratio pane ÷ plain.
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
        double plainMs = 0, paneMs = 0;
        if (round % 2 == 0) {
            plainMs = timed(plain);
            paneMs = timed(pane);
        } else {
            paneMs = timed(pane);
            plainMs = timed(plain);
        }
        times.plainMs.push_back(plainMs);
        times.paneMs.push_back(paneMs);
        times.ratios.push_back(paneMs / plainMs);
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
