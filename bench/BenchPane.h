#pragma once
// What the order-list benchmarks share: the window a pane finds as its host, with a shop signed in;
// the plain-ODBC fetch of an order list; one load of a pane's list; the median of the rounds.
#include "PlainOdbc.h"
#include "grid/ReportControl.h"
#include "order/OrderRow.h"
#include "session/Session.h"
#include "ui/ListPane.h"

#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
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

// The rows of an order-list call through the ODBC API alone, into one bound OrderRow fixed up
// after every fetch.
inline int PlainFetchOrders(const std::u16string& connection, const std::u16string& call)
{
    PlainOdbc odbc(connection);
    const SQLHSTMT stmt = odbc.stmt;
    OrderRow row;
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

// One reload of the pane's list, until the rows are in and painted once.
inline int LoadAndPaint(keld::ListPane& pane)
{
    pane.OnSearch();
    pane.m_wndReport->viewport()->repaint();
    return pane.m_wndReport->GetRowCount();
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median times in milliseconds of the plain side and of the pane over interleaved rounds, so
// both see the same machine load.
struct RoundTimes
{
    double plain = 0;
    double pane = 0;
};
template <class Plain, class Pane> RoundTimes TimeInterleaved(int rounds, Plain&& plain, Pane&& pane)
{
    std::vector<double> plainMs, paneMs;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        plain();
        plainMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        pane();
        paneMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    return {Median(plainMs), Median(paneMs)};
}
