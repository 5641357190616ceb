// Fetched wide texts read with the indicator the driver wrote, without a database: one rule for
// every row and answer of the client.
#include "db/FetchedText.h"

#include <QTest>
#include <algorithm>

using namespace keld;
using namespace Qt::StringLiterals;

class TestFetchedText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
};

void TestFetchedText::read_data()
{
    // The buffer holds 8 characters; '#' stands where the driver wrote nothing.
    QTest::addColumn<QString>("written"); // what the driver put into the buffer, terminator included
    QTest::addColumn<qint64>("indicator");
    QTest::addColumn<QString>("text");
    QTest::newRow("byte length") << u"서면로 68\0"_s << qint64(12) << u"서면로 68"_s;
    QTest::newRow("shorter length than the terminator") << u"abcdef\0"_s << qint64(6) << u"abc"_s;
    QTest::newRow("odd byte count rounds down") << u"abcdef\0"_s << qint64(5) << u"ab"_s;
    QTest::newRow("empty text") << u"\0"_s << qint64(0) << QString();
    QTest::newRow("null: nothing was written") << u"old row"_s << qint64(SQL_NULL_DATA) << QString();
    QTest::newRow("length untold: up to the terminator") << u"abc\0"_s << qint64(SQL_NO_TOTAL) << u"abc"_s;
    QTest::newRow("length untold, no terminator: the buffer's last character")
        << u"abcdefgh"_s << qint64(SQL_NO_TOTAL) << u"abcdefg"_s;
    QTest::newRow("seven characters whole") << u"abcdefg\0"_s << qint64(14) << u"abcdefg"_s;
    QTest::newRow("longer than the buffer: cut at its last character")
        << u"abcdefg\0"_s << qint64(600) << u"abcdefg"_s;
    // A character outside the basic plane takes two; a cut never keeps the first without the second.
    QTest::newRow("emoji whole before the cut")
        << u"abcd\U0001F600e\0"_s << qint64(14) << u"abcd\U0001F600e"_s;
    QTest::newRow("emoji across the cut, length told") << u"abcdef\xD83D\0"_s << qint64(16) << u"abcdef"_s;
    QTest::newRow("emoji across the cut, length untold")
        << u"abcdef\xD83D\0"_s << qint64(SQL_NO_TOTAL) << u"abcdef"_s;
    QTest::newRow("emoji across the cut, no terminator")
        << u"abcdef\U0001F600"_s << qint64(SQL_NO_TOTAL) << u"abcdef"_s;
    QTest::newRow("emoji across a shorter length") << u"ab\U0001F600cd\0"_s << qint64(6) << u"ab"_s;
    QTest::newRow("emojis only, cut") << u"\U0001F600\U0001F601\U0001F602\U0001F603"_s << qint64(600)
                                      << u"\U0001F600\U0001F601\U0001F602"_s;
}

void TestFetchedText::read()
{
    QFETCH(QString, written);
    QFETCH(qint64, indicator);
    QFETCH(QString, text);
    SQLWCHAR buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), SQLWCHAR(u'#'));
    for (qsizetype i = 0; i < written.size() && i < 8; ++i)
        buffer[i] = written[i].unicode();

    QCOMPARE(FetchedText(buffer, SQLLEN(indicator)), text);

    // The fix-up of a row terminates the buffer where the reading stops and keeps the bytes: the
    // text then reads the same from the buffer and from its indicator.
    SQLLEN fixed = SQLLEN(indicator);
    TerminateFetchedText(buffer, fixed);
    QCOMPARE(fixed, SQLLEN(text.size() * 2));
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer)), text);
    QCOMPARE(FetchedText(buffer, fixed), text);
}

QTEST_GUILESS_MAIN(TestFetchedText)
#include "tst_fetchedtext.moc"
