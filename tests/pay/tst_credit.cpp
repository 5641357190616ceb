// The mileage a payment earns, without a database: the rate as the shop row holds it (single
// precision), truncation toward zero, and the amounts whose credit the 32-bit balance cannot carry.
#include "pay/Credit.h"
#include "session/Shop.h"

#include <QTest>
#include <climits>

using namespace keld;

class TestCredit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void credit_data();
    void credit();
    void rateByMethod();
};

void TestCredit::credit_data()
{
    QTest::addColumn<int>("amount");
    QTest::addColumn<float>("rate");
    QTest::addColumn<int>("balance");
    QTest::addColumn<int>("credit"); // -1: refused as too large
    QTest::newRow("0.7 in single precision is 0.699999988: 6, not 7") << 1000 << 0.7f << 0 << 6;
    QTest::newRow("12345 at 3") << 12345 << 3.0f << 0 << 370;
    QTest::newRow("9999 at 10") << 9999 << 10.0f << 0 << 999;
    QTest::newRow("below one point") << 19 << 5.0f << 0 << 0;
    QTest::newRow("negative rate truncates toward zero") << 1010 << -1.0f << 0 << -10;
    QTest::newRow("largest credit whose double fits") << 1073741823 << 100.0f << 0 << 1073741823;
    QTest::newRow("double of the credit leaves the range") << 1073741824 << 100.0f << 0 << -1;
    QTest::newRow("credit itself leaves the range") << 2000000000 << 300.0f << 0 << -1;
    QTest::newRow("typed beyond the range (held at INT_MAX)") << INT_MAX << 1.0f << 0 << -1;
    QTest::newRow("balance left after the transfer leaves the range")
        << 1000000000 << -100.0f << INT_MAX << -1;
}

void TestCredit::credit()
{
    QFETCH(int, amount);
    QFETCH(float, rate);
    QFETCH(int, balance);
    QFETCH(int, credit);
    const std::optional<int> got = CreditFor(amount, rate, balance);
    if (credit == -1)
        QVERIFY(!got);
    else
        QCOMPARE(got, std::optional<int>(credit));
}

void TestCredit::rateByMethod()
{
    Shop shop;
    shop.fCardRate = 5;
    shop.fCashRate = 3;
    shop.fMileageRate = 2;
    QCOMPARE(RateFor(shop, 0), 5.0f);
    QCOMPARE(RateFor(shop, 1), 3.0f);
    QCOMPARE(RateFor(shop, 2), 2.0f);
    QCOMPARE(RateFor(shop, 7), 2.0f); // any other method takes the mileage rate
}

QTEST_GUILESS_MAIN(TestCredit)
#include "tst_credit.moc"
