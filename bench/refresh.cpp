// The live board's refresh of today's orders, 2,000 rows: one tick of the shown order pane (the
// list reloaded with its filter, the selection and scroll position put back, changed rows lit,
// the strip counted, painted once) against the same rows fetched with plain ODBC into the same
// fixed row buffer. Before every round the centre moves 20 orders on, so each refresh also finds
// changes. Prints both times (medians of the rounds), the longest refresh (the longest the window's
// event loop waits for it) and last the median of the rounds' ratios (the two sides paired per
// round, taking turns to go first).
#include "BenchDatabase.h"
#include "BenchPane.h"
#include "base/Notification.h"
#include "base/Settings.h"
#include "grid/ReportControl.h"
#include "order/CChildOrder.h"

#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kRounds = 41;
constexpr int kGroup = 10;
constexpr int kShop = 1001;
const std::u16string kTodayCall = u"{ call xf_Partner_TodayOrderGet_PartnerWeb(10,1001,255)}";

// Moves 20 of today's orders to the next state, as the dispatch centre would between two ticks.
bool MoveOrdersOn(int round)
{
    const QString sql = QStringLiteral("UPDATE keld.orders SET state = (state + 1) % 9 WHERE order_no IN "
                                       "(SELECT order_no FROM keld.orders WHERE ordered_at >= current_date "
                                       "ORDER BY order_no OFFSET %1 LIMIT 20)")
                            .arg(round * 20);
    QProcess psql;
    psql.start(qEnvironmentVariable("KELD_REFDB_SCRIPT"),
               {QStringLiteral("psql"), qEnvironmentVariable("KELD_REFDB_DIR"), QStringLiteral("-q"),
                QStringLiteral("-c"), sql});
    return psql.waitForFinished(30000) && psql.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    // Ticks come from the benchmark alone; notifications go nowhere.
    keld::SetSettingValue(QString::fromLatin1(keld::kOrderRefreshSecondsKey), 3600);
    keld::SetNotificationHandler([](const keld::Notification&) {});
    const std::u16string plainConnection = database.PlainConnection();
    BenchHost host(kGroup, kShop);
    host.resize(1280, 800);
    CChildOrder& pane = *new CChildOrder(&host);
    pane.setGeometry(0, 0, 1280, 800);
    host.show();
    QCoreApplication::processEvents();

    const int plainRows = PlainFetchOrders(plainConnection, kTodayCall);
    const int paneRows = LoadAndPaint(pane);
    if (plainRows != paneRows || paneRows < 2000) {
        std::fprintf(stderr, "rows differ or too few: plain %d, pane %d\n", plainRows, paneRows);
        return 1;
    }
    pane.m_wndReport->SelectRow(300);
    pane.m_wndReport->verticalScrollBar()->setValue(290);

    std::vector<double> plainMs, refreshMs, ratios;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
        if (!MoveOrdersOn(round)) {
            std::fprintf(stderr, "could not change the orders' states\n");
            return 1;
        }
        // The first read after the update pays the server's own work on the changed rows: an
        // untimed one takes it, then the sides take turns to go first.
        PlainFetchOrders(plainConnection, kTodayCall);
        double plain = 0, refresh = 0;
        const auto timedPlain = [&] {
            timer.start();
            PlainFetchOrders(plainConnection, kTodayCall);
            plain = timer.nsecsElapsed() / 1e6;
        };
        const auto timedRefresh = [&] {
            timer.start();
            pane.OnBoardTick();
            pane.m_wndReport->viewport()->repaint();
            refresh = timer.nsecsElapsed() / 1e6;
        };
        if (round % 2 == 0) {
            timedPlain();
            timedRefresh();
        } else {
            timedRefresh();
            timedPlain();
        }
        plainMs.push_back(plain);
        refreshMs.push_back(refresh);
        ratios.push_back(refresh / plain);
    }
    if (pane.m_wndReport->GetRowCount() != paneRows || pane.m_wndReport->GetFirstSelectedRow() < 0) {
        std::fprintf(stderr, "the refresh lost rows or the selection\n");
        return 1;
    }
    const double plain = Median(plainMs);
    const double refresh = Median(refreshMs);
    std::printf("rows: %d\n", paneRows);
    std::printf("plain ODBC fetch: %.1f ms (median of %d)\n", plain, kRounds);
    std::printf("board refresh (tick, shown, painted): %.1f ms (median of %d)\n", refresh, kRounds);
    std::printf("longest refresh (event loop waiting): %.1f ms\n",
                *std::max_element(refreshMs.begin(), refreshMs.end()));
    PrintRoundRatio(ratios);
    return 0;
}
