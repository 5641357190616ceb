// The shop's mileage entries, 100,000 rows of today: loaded into the mileage pane's list (OnSearch
// until the rows are in and painted once, offscreen) against the same rows fetched with plain ODBC
// into the same fixed row buffer. Prints both times, the peak memory of each and the memory per
// loaded row, and last the median of the rounds' ratios of the two load times (the two sides
// paired per round).
#include "BenchDatabase.h"
#include "BenchPane.h"
#include "db/OleDate.h"
#include "pay/CChildMileage.h"
#include "pay/MileageRow.h"

#include <QApplication>
#include <QDate>
#include <cstdio>
#include <string>

namespace {

constexpr int kRounds = 11; // of four loads each
constexpr int kGroup = 10;
constexpr int kShop = 1001;

// The call the pane makes with both pickers at today: today and the day after.
std::u16string TodayCall()
{
    const int today =
        keld::OleDateToServerDay(keld::DateTimeToOleDate(QDateTime(QDate::currentDate(), QTime(0, 0))));
    return QStringLiteral("{ call xf_Partner_Mileage_List_PartnerWeb(%1,%2,%3,%4)}")
        .arg(kGroup)
        .arg(kShop)
        .arg(today)
        .arg(today + 1)
        .toStdU16String();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const BenchDatabase database;
    if (!database.IsReady())
        return 2;
    const std::u16string plainConnection = database.PlainConnection();
    const std::u16string call = TodayCall();
    BenchHost host(kGroup, kShop);
    host.resize(1400, 900);
    CChildMileage& pane = *new CChildMileage(&host);
    pane.setGeometry(0, 0, 1400, 900);
    host.show();
    QCoreApplication::processEvents();

    // Memory: the plain fetch first, then the list, each with its own peak.
    ResetPeak();
    const long long basePlain = PeakKiB();
    const int plainRows = PlainFetch<MileageRow>(plainConnection, call);
    const long long peakPlain = PeakKiB();
    ResetPeak();
    const int paneRows = LoadAndPaint(pane);
    const long long peakPane = PeakKiB();
    if (plainRows != paneRows || paneRows < 100000) {
        std::fprintf(stderr, "rows differ or too few: plain %d, pane %d\n", plainRows, paneRows);
        return 1;
    }

    // Each pane round is a full reload.
    const PairedTimes times = TimePaired(
        kRounds, [&] { PlainFetch<MileageRow>(plainConnection, call); }, [&] { LoadAndPaint(pane); });
    std::printf("rows: %d\n", paneRows);
    std::printf("plain ODBC fetch: %.1f ms (median of %d)\n", times.plain(), 2 * kRounds);
    std::printf("mileage pane load (OnSearch, populated and painted): %.1f ms (median of %d)\n", times.pane(),
                2 * kRounds);
    std::printf("peak memory, plain fetch: %lld KiB (%lld KiB above the start)\n", peakPlain,
                peakPlain - basePlain);
    std::printf("peak memory, pane load: %lld KiB\n", peakPane);
    std::printf("memory per row above the plain fetch's peak: %.0f bytes\n",
                (peakPane - peakPlain) * 1024.0 / paneRows);
    PrintRoundRatio(times.ratios);
    return 0;
}
