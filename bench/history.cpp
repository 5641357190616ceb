// The order history over one year, 100,000 past orders: loaded into the history pane's list
// (OnSearch until the rows are in and painted once, offscreen) against the same rows fetched with
// plain ODBC into the same fixed row buffer. Prints both times and last the median of the
// rounds' ratios of the two (the two sides paired per round).
// Every pane round after the first is a reload, so it also deletes the rows of the round before.
#include "BenchDatabase.h"
#include "BenchPane.h"
#include "db/OleDate.h"
#include "history/CChildList.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 11; // of four loads each
constexpr int kGroup = 10;
constexpr int kShop = 1001;

// The range: the year before today, today left out.
const QDate kToday = QDate::currentDate();
const QDate kFirstDay = kToday.addDays(-365);
const QDate kLastDay = kToday.addDays(-1);

int ServerDay(const QDate& day)
{
    return keld::OleDateToServerDay(keld::DateTimeToOleDate(QDateTime(day, QTime(0, 0))));
}

// The call the pane makes for the range and "전체".
std::u16string HistoryCall()
{
    return QStringLiteral("{ call xf_Partner_OrderListGet_PartnerWeb(%1,%2,%3,%4,0)}")
        .arg(kGroup)
        .arg(kShop)
        .arg(ServerDay(kFirstDay))
        .arg(ServerDay(kLastDay.addDays(1)))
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
    const std::u16string call = HistoryCall();
    BenchHost host(kGroup, kShop);
    host.resize(1400, 900);
    CChildList& pane = *new CChildList(&host);
    pane.setGeometry(0, 0, 1400, 900);
    pane.m_dtFrom->setDate(kFirstDay);
    pane.m_dtTo->setDate(kLastDay);
    pane.m_cbState->setCurrentIndex(0);
    host.show();
    QCoreApplication::processEvents();

    const int plainRows = PlainFetchOrders(plainConnection, call);
    const int paneRows = LoadAndPaint(pane);
    if (plainRows != paneRows || paneRows < 100000) {
        std::fprintf(stderr, "rows differ or too few: plain %d, pane %d\n", plainRows, paneRows);
        return 1;
    }

    // Each pane round is a full reload.
    const PairedTimes times = TimePaired(
        kRounds, [&] { PlainFetchOrders(plainConnection, call); }, [&] { LoadAndPaint(pane); });
    const double plain = times.plain();
    const double loaded = times.pane();
    std::printf("rows: %d (%s to %s)\n", paneRows, qPrintable(kFirstDay.toString(Qt::ISODate)),
                qPrintable(kLastDay.toString(Qt::ISODate)));
    std::printf("plain ODBC fetch: %.1f ms (median of %d)\n", plain, 2 * kRounds);
    std::printf("history pane load (OnSearch, populated and painted): %.1f ms (median of %d)\n", loaded,
                2 * kRounds);
    PrintRoundRatio(times.ratios);
    return 0;
}
