// Today's orders, 100,000 rows: loaded into the order pane's grid (OnSearch until the rows are in
// and painted once, offscreen) against the same rows fetched with plain ODBC into the same fixed
// row buffer. Prints both times, the peak memory of each, the memory per loaded row, the time to
// sort by a column, what one repaint allocates, and last the median of the rounds' ratios of the
// two load times (the two sides paired per round).
// Every grid round after the first is a reload, so it also deletes the rows of the round before.
#include "BenchDatabase.h"
#include "BenchPane.h"
#include "base/Settings.h"
#include "grid/ReportControl.h"
#include "order/CChildOrder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

namespace {
std::size_t g_allocations = 0;
}

// Counts the C++ allocations of the process, to show what one repaint of the loaded grid costs.
void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

constexpr int kRounds = 11; // of four loads each
constexpr int kGroup = 10;
constexpr int kShop = 1001;

long long HeapInUse()
{
    return static_cast<long long>(mallinfo2().uordblks);
}

// The call the pane makes for kGroup, kShop and every state.
const std::u16string kTodayCall = u"{ call xf_Partner_TodayOrderGet_PartnerWeb(10,1001,255)}";

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    const std::u16string plainConnection = database.PlainConnection();
    BenchHost host(kGroup, kShop);
    host.resize(1400, 900);
    CChildOrder& pane = *new CChildOrder(&host);
    pane.setGeometry(0, 0, 1400, 900);
    host.show();
    QCoreApplication::processEvents();

    // Memory: the plain fetch first, then the grid, each with its own peak.
    ResetPeak();
    const long long basePlain = PeakKiB();
    const int plainRows = PlainFetchOrders(plainConnection, kTodayCall);
    const long long peakPlain = PeakKiB();
    ResetPeak();
    const long long heapBefore = HeapInUse();
    const int gridRows = LoadAndPaint(pane);
    const long long peakGrid = PeakKiB();
    const long long heapGrid = HeapInUse() - heapBefore;
    if (plainRows != gridRows || gridRows < 100000) {
        std::fprintf(stderr, "rows differ or too few: plain %d, grid %d\n", plainRows, gridRows);
        return 1;
    }

    // Time: each grid round is a full reload.
    const PairedTimes times = TimePaired(
        kRounds, [&] { PlainFetchOrders(plainConnection, kTodayCall); }, [&] { LoadAndPaint(pane); });

    // What one repaint of a full screen of rows allocates (Qt's text layout included).
    pane.m_wndReport->viewport()->repaint();
    const std::size_t before = g_allocations;
    pane.m_wndReport->viewport()->repaint();
    const std::size_t perRepaint = g_allocations - before;

    QElapsedTimer timer;
    // Sorting by a header click: a text column (Korean collation) and a number column.
    QHeaderView* header = pane.m_wndReport->horizontalHeader();
    timer.start();
    Q_EMIT header->sectionClicked(4);
    pane.m_wndReport->viewport()->repaint();
    const double sortTextMs = timer.nsecsElapsed() / 1e6;
    timer.start();
    Q_EMIT header->sectionClicked(3);
    pane.m_wndReport->viewport()->repaint();
    const double sortNumberMs = timer.nsecsElapsed() / 1e6;

    const double plain = times.plain();
    const double grid = times.pane();
    std::printf("rows: %d\n", gridRows);
    std::printf("plain ODBC fetch: %.1f ms (median of %d)\n", plain, 2 * kRounds);
    std::printf("grid load (OnSearch, populated and painted): %.1f ms (median of %d)\n", grid, 2 * kRounds);
    std::printf("peak memory, plain fetch: %lld KiB (%lld KiB above the start)\n", peakPlain,
                peakPlain - basePlain);
    std::printf("peak memory, grid load: %lld KiB\n", peakGrid);
    std::printf(
        "memory per row above the plain fetch's peak: %.0f bytes (heap held by the loaded grid: %.0f bytes "
        "per row)\n",
        (peakGrid - peakPlain) * 1024.0 / gridRows, static_cast<double>(heapGrid) / gridRows);
    std::printf("sort by departure (text): %.1f ms; by amount (number): %.1f ms\n", sortTextMs, sortNumberMs);
    std::printf("allocations in one repaint of the loaded grid: %zu\n", perRepaint);
    PrintRoundRatio(times.ratios);
    return 0;
}
