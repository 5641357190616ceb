// The CSV and clipboard texts of a list: quoting, texts a spreadsheet would run, the byte-order
// mark and the line ends.
#include "grid/TableText.h"

#include <QTest>

using namespace keld;
using namespace Qt::StringLiterals;

class TestTableText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void csvField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << u"하늘동 12"_s << u"하늘동 12"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("comma") << u"1,500원, 현금"_s << u"\"1,500원, 현금\""_s;
        QTest::newRow("quote") << u"그 \"큰\" 집"_s << u"\"그 \"\"큰\"\" 집\""_s;
        QTest::newRow("line feed") << u"첫줄\n둘째"_s << u"\"첫줄\n둘째\""_s;
        QTest::newRow("carriage return inside") << u"a\rb"_s << u"\"a\rb\""_s;
        QTest::newRow("formula") << u"=SUM(A1:A9)"_s << u"\"'=SUM(A1:A9)\""_s;
        QTest::newRow("plus formula") << u"+cmd|'/c calc'!A0"_s << u"\"'+cmd|'/c calc'!A0\""_s;
        QTest::newRow("minus formula") << u"-2+3"_s << u"\"'-2+3\""_s;
        QTest::newRow("at") << u"@SUM(1)"_s << u"\"'@SUM(1)\""_s;
        QTest::newRow("leading tab") << u"\t=1"_s << u"\"'\t=1\""_s;
        QTest::newRow("leading carriage return") << u"\r=1"_s << u"\"'\r=1\""_s;
        QTest::newRow("negative amount stays a number") << u"-1,500"_s << u"\"-1,500\""_s;
        QTest::newRow("negative decimal") << u"-3.25"_s << u"-3.25"_s;
        QTest::newRow("signed number") << u"+82"_s << u"+82"_s;
        QTest::newRow("lone minus") << u"-"_s << u"\"'-\""_s;
        QTest::newRow("equals later") << u"a=b"_s << u"a=b"_s;
    }
    void csvField()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(CsvField(text), field);
    }

    void csvDocument()
    {
        const QByteArray doc =
            CsvDocument({u"출발지"_s, u"금액"_s}, {{u"가람동"_s, u"1,000"_s}, {u"a"_s, QString()}});
        QCOMPARE(doc, QByteArray("\xEF\xBB\xBF") + u"출발지,금액\r\n가람동,\"1,000\"\r\na,\r\n"_s.toUtf8());
        QCOMPARE(CsvDocument({u"x"_s}, {}), QByteArray("\xEF\xBB\xBFx\r\n"));
    }

    void tabSeparated()
    {
        QCOMPARE(TabSeparatedRows({{u"가"_s, u"=1"_s, u"1,000"_s}, {u"a\tb"_s, u"줄\n바꿈"_s, u"\"q\""_s}}),
                 u"가\t=1\t1,000\n\"a\tb\"\t\"줄\n바꿈\"\t\"\"\"q\"\"\"\n"_s);
        QCOMPARE(TabSeparatedRows({}), QString());
    }
};

QTEST_GUILESS_MAIN(TestTableText)
#include "tst_tabletext.moc"
