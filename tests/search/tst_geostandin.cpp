// The demo's geocoding stand-in answers the client's own request, and refuses a wrong key.
#include "search/Geocode.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace keld;
using namespace Qt::StringLiterals;

// One child process serves every search row and demoShopAddress(), which reach it through
// m_baseUrl. QtTest runs initTestCase() before them, and if it fails, neither they nor their
// checks run.
class TestGeoStandin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void search_data();
    void search();
    void demoShopAddress();

private:
    QProcess m_standin;
    QString m_baseUrl;
};

void TestGeoStandin::initTestCase()
{
    // The port is not fixed here: 0 is passed, and the address is taken from the first line the
    // process prints. The key must be the one used by the rows that expect Ok.
    m_standin.start(QStringLiteral(KELD_GEO_STANDIN), {u"--port"_s, u"0"_s, u"--key"_s, u"demo-key"_s});
    QVERIFY(m_standin.waitForStarted());
    // waitForStarted() only says that the process runs. A complete output line is awaited before
    // reading, because readLine() could otherwise return an empty or partial one.
    QTRY_VERIFY(m_standin.canReadLine());
    const QString line = QString::fromUtf8(m_standin.readLine()).trimmed();
    QVERIFY2(line.startsWith(u"listening on http://127.0.0.1:"_s), qPrintable(line));
    m_baseUrl = line.mid(13);
}

void TestGeoStandin::cleanupTestCase()
{
    m_standin.terminate();
    m_standin.waitForFinished();
}

void TestGeoStandin::search_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("경남 first, then the rest in table order")
        << u"demo-key"_s << u"중앙동"_s << int(GeoStatus::Ok)
        << QStringList{u"경남 창원시 진해구 중앙동 41"_s, u"경남 창원시 성산구 중앙동 99-3"_s,
                       u"부산 중구 중앙동4가 17-1"_s};
    // The words are matched as parts of the address: "해운대" is found inside "해운대구".
    QTest::newRow("every word must match") << u"demo-key"_s << u"해운대 1408"_s << int(GeoStatus::Ok)
                                           << QStringList{u"부산 해운대구 우동 1408"_s};
    QTest::newRow("nothing found") << u"demo-key"_s << u"서울"_s << int(GeoStatus::NoItems) << QStringList{};
    // The text is that of the first row, so only the key can cause the different outcome.
    QTest::newRow("wrong key") << u"other"_s << u"중앙동"_s << int(GeoStatus::HttpError) << QStringList{};
}

void TestGeoStandin::search()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(QStringList, titles);
    GeoList list;
    GeoStatus got{};
    GeocodeAddress(text, list, {m_baseUrl, key, 5000}, &got);
    // This row and "nothing found" both expect an empty list, so the status alone tells a refusal
    // from a search without results.
    QCOMPARE(GeoStatusName(got), GeoStatusName(GeoStatus(status)));
    QStringList shown;
    for (const auto& r : list) {
        shown << r.szTitle;
        QVERIFY(!r.szLocalName3.isEmpty());
        // The two ranges do not overlap, so a result with nX and nY swapped fails.
        QVERIFY(r.nX > 3000000 && r.nX < 4500000); // 128-129.5 E
        QVERIFY(r.nY > 1500000 && r.nY < 2700000); // 34.5-35.7 N
    }
    QCOMPARE(shown, titles);
}

void TestGeoStandin::demoShopAddress()
{
    // "기본 위치" puts the demo shop's address into the departure; a search for it must find the
    // shop where the demo data places it.
    QFile sql(QStringLiteral(KELD_DEMO_SQL));
    QVERIFY2(sql.open(QIODevice::ReadOnly), qPrintable(sql.fileName()));
    // The lazy match runs across line breaks from 'demoshop' to the first quoted run of digits and
    // hyphens that is followed by a quoted text and two whole numbers. Those three are the
    // captures.
    const auto shop = QRegularExpression(u"'demoshop'.*?'[0-9-]+', '([^']+)', (\\d+), (\\d+)"_s,
                                         QRegularExpression::DotMatchesEverythingOption)
                          .match(QString::fromUtf8(sql.readAll()));
    QVERIFY2(shop.hasMatch(), "the demo shop's address and coordinates are not found in demo.sql");

    GeoList list;
    GeoStatus got{};
    GeocodeAddress(shop.captured(1), list, {m_baseUrl, u"demo-key"_s, 5000}, &got);
    QCOMPARE(GeoStatusName(got), GeoStatusName(GeoStatus::Ok));
    // front() needs an element, and a failed QCOMPARE leaves the function before reaching it.
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list.front().szTitle, shop.captured(1));
    // A difference of one unit passes on either axis, two fails.
    QVERIFY(std::abs(list.front().nX - shop.captured(2).toInt()) <= 1);
    QVERIFY(std::abs(list.front().nY - shop.captured(3).toInt()) <= 1);
}

QTEST_GUILESS_MAIN(TestGeoStandin)
#include "tst_geostandin.moc"
