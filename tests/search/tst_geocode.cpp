// Geocoding: the request as sent, the reading of the answer, the coordinate encoding, and every
// kind of bad answer ending with no results.
#include "search/GeoAnswer.h"
#include "search/Geocode.h"
#include "search/HttpAnswer.h"
#include "support/GeoTestServer.h"
#include "support/TestSupport.h"

#include "base/Settings.h"

#include <QElapsedTimer>
#include <QTest>
#include <QtEndian>
#include <climits>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// Builds one item with the four children the reader needs. Nothing is escaped, so a title such as
// "&boom;" arrives in the XML as an entity reference; rows below rely on that.
QByteArray item(const QString& title, const QString& dong = u"동"_s, const QByteArray& lng = "127",
                const QByteArray& lat = "35")
{
    return "<item><title>" + title.toUtf8() + "</title><localName_3>" + dong.toUtf8() +
           "</localName_3><lng>" + lng + "</lng><lat>" + lat + "</lat></item>";
}

// Wraps items in a channel with a declaration of 38 characters and a newline, which one row cuts
// off again with mid(39). The result number counts the exact text "<item>", so an item written
// with attributes is left out of it. Rows with such items still expect Ok, so the reader must not
// depend on that number.
QByteArray answer(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channel><result>" +
           QByteArray::number(items.count("<item>")) + "</result>" + items + "</channel>";
}

// Tests with a fetched column of the same name call this as ::titles, because their local variable
// hides it.
QStringList titles(const GeoList& list)
{
    QStringList out;
    for (const auto& r : list)
        out << r.szTitle;
    return out;
}

GeoSettings settingsFor(const QString& baseUrl, int timeoutMs = 5000)
{
    return {baseUrl, QString::fromLatin1(kGeoApiKeyDefault), timeoutMs};
}

} // namespace

// Tests geocoding from the inside out: the query's encoding, the XML reader on plain bytes, the
// HTTP reader fed by hand, and then GeocodeAddress as a whole against a GeoTestServer. A fault in
// an inner layer therefore shows in its own test as well as in the later ones. Data rows carry a
// GeoStatus as an int, and the tests compare status names so that a failure prints a word.
class TestGeocode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodeQuery_data();
    void encodeQuery();
    void readAnswer_data();
    void readAnswer();
    void cuts();
    void coordinates_data();
    void coordinates();

    void answerInPieces_data();
    void answerInPieces();

    void requestAsSent_data();
    void requestAsSent();
    void settingsFromStore();
    void goodAnswers_data();
    void goodAnswers();
    void badAnswers_data();
    void badAnswers();
    void floodIsCutOff();
    void deadlineNotBefore_data();
    void deadlineNotBefore();
};

void TestGeocode::encodeQuery_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("부산") << u"부산"_s << u"%eb%b6%80%ec%82%b0"_s;
    QTest::newRow("서울") << u"서울"_s << u"%ec%84%9c%ec%9a%b8"_s;
    // Each UTF-8 byte is escaped in lower-case hex, plain letters included: a is 0x61 and becomes
    // %61. So & and # in a user's text cannot end the q parameter.
    QTest::newRow("letters too") << u"abc"_s << u"%61%62%63"_s;
    QTest::newRow("blank") << u" "_s << u"%20"_s;
    QTest::newRow("query syntax is data") << u"a&q=b#"_s << u"%61%26%71%3d%62%23"_s;
    QTest::newRow("empty") << QString() << QString();
    // The character is two UTF-16 units but one sequence of four UTF-8 bytes. Encoding the two
    // halves separately would give six bytes.
    QTest::newRow("outside the BMP") << u"\U0001F600"_s << u"%f0%9f%98%80"_s;
}

void TestGeocode::encodeQuery()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(EncodeQuery(text), encoded);
}

void TestGeocode::readAnswer_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("titles");

    const auto ok = int(GeoStatus::Ok);
    // The result is as if each 경남 title were put at the front when met: 가 goes first, 나 stays
    // behind it, then 다 goes before 가, giving 다, 가, 나.
    QTest::newRow("경남 titles first, in reverse")
        << answer(item(u"경남 김해시 가"_s) + item(u"부산 해운대구 나"_s) + item(u"경남 양산시 다"_s)) << ok
        << QStringList{u"경남 양산시 다"_s, u"경남 김해시 가"_s, u"부산 해운대구 나"_s};
    QTest::newRow("others keep their order")
        << answer(item(u"부산 1"_s) + item(u"부산 2"_s) + item(u"울산 3"_s)) << ok
        << QStringList{u"부산 1"_s, u"부산 2"_s, u"울산 3"_s};
    QTest::newRow("경 alone is not 경남") << answer(item(u"부산"_s) + item(u"경북 포항"_s) + item(u"경남"_s))
                                          << ok << QStringList{u"경남"_s, u"부산"_s, u"경북 포항"_s};
    QTest::newRow("items directly under the root")
        << QByteArray("<r>" + item(u"가"_s) + "</r>") << ok << QStringList{u"가"_s};
    // The outer blanks stay, &amp; becomes &, and the angle brackets in the CDATA section are
    // text, not an element.
    QTest::newRow("texts as written: blanks, entities, CDATA")
        << answer("<item><title> 부산 &amp; <![CDATA[<해운대>]]> </title><localName_3>동</localName_3>"
                  "<lng>127</lng><lat>35</lat></item>")
        << ok << QStringList{u" 부산 & <해운대> "_s};
    // mid(6) drops the second "<item>", so the children of z complete the item already opened. The
    // title directly under the channel and the one inside x must both be passed over, leaving only
    // z.
    QTest::newRow("grandchildren and strays are not read")
        << answer("<title>x</title><item><x><title>y</title></x>" + item(u"z"_s).mid(6)) << ok
        << QStringList{u"z"_s};
    QTest::newRow("other elements and attributes ignored")
        << answer("<item id=\"1\"><extra>e</extra><title a=\"b\">t</title><localName_3>d</localName_3>"
                  "<lng>127</lng><lat>35</lat><address>x</address></item>")
        << ok << QStringList{u"t"_s};

    QTest::newRow("no items") << answer({}) << int(GeoStatus::NoItems) << QStringList{};
    QTest::newRow("the root alone is not an item")
        << item(u"가"_s) << int(GeoStatus::NoItems) << QStringList{};
    // One incomplete item refuses the whole answer: the good item before it is not returned
    // either.
    QTest::newRow("an item without lat")
        << answer(item(u"가"_s) + "<item><title>나</title><localName_3>d</localName_3><lng>1</lng></item>")
        << int(GeoStatus::ListMismatch) << QStringList{};
    QTest::newRow("a title without its item's other children")
        << answer(item(u"가"_s) + "<item><title>나</title></item>") << int(GeoStatus::ListMismatch)
        << QStringList{};
    QTest::newRow("not XML") << QByteArray("<html><body>502 Bad Gateway") << int(GeoStatus::NotXml)
                             << QStringList{};
    QTest::newRow("plain text") << QByteArray("no such key") << int(GeoStatus::NotXml) << QStringList{};
    QTest::newRow("empty") << QByteArray() << int(GeoStatus::NotXml) << QStringList{};
    // Dropping the last 4 bytes leaves "</chan" at the end. The item was already read in full by
    // then, yet the list must come back empty.
    QTest::newRow("broken after good items")
        << QByteArray(answer(item(u"가"_s)).chopped(4)) << int(GeoStatus::NotXml) << QStringList{};
    QTest::newRow("undeclared entity")
        << answer(item(u"&boom;"_s)) << int(GeoStatus::NotXml) << QStringList{};
    // mid(39) removes the declaration that answer() writes, since a second one after the DTD would
    // not be well-formed XML. The expected status has to come from the DTD itself.
    QTest::newRow("DTD with an entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE channel [<!ENTITY a \"경남 위조\">]>" +
                      answer(item(u"&a;"_s)).mid(39))
        << int(GeoStatus::HasDtd) << QStringList{};
    // Each entity is ten of the one before: a is 10 characters, b 100, c 1,000 and d 10,000, so
    // the title would expand to 40,000. The row expects a refusal for the DTD.
    QTest::newRow("DTD, nested entities")
        << QByteArray("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
                      "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                      "<r><item><title>&d;&d;&d;&d;</title><localName_3/><lng/><lat/></item></r>")
        << int(GeoStatus::HasDtd) << QStringList{};
    // The title's text takes in what its nested elements hold, "a" and then "b", and only the
    // outer item counts. Empty children such as <lng/> still count as present.
    QTest::newRow("an item inside an item's field is not an item")
        << answer("<item><title>a<item><title>b</title><localName_3/><lng/><lat/></item></title>"
                  "<localName_3/><lng/><lat/></item>")
        << ok << QStringList{u"ab"_s};
    // The channel, item and title are levels 1 to 3, so 29 nested elements reach level 32, the
    // deepest allowed. The next row's 30 reach 33.
    QTest::newRow("nested 32 deep is read")
        << answer("<item><title>" + QByteArray("<b>").repeated(29) + "t" + QByteArray("</b>").repeated(29) +
                  "</title><localName_3/><lng/><lat/></item>")
        << ok << QStringList{u"t"_s};
    QTest::newRow("nested 33 deep is refused")
        << answer("<item><title>" + QByteArray("<b>").repeated(30) + "t" + QByteArray("</b>").repeated(30) +
                  "</title><localName_3/><lng/><lat/></item>")
        << int(GeoStatus::TooDeep) << QStringList{};
    // Shapes that once took seconds and gigabytes: every item counted at any depth, every text
    // added to every field still open.
    const QByteArray itemsInTitles = "<r>" + QByteArray("<item><title>x").repeated(256 * 1024 / 14);
    // Each repeat is 14 bytes and opens two levels, and nothing is closed. Read to its end this
    // would be NotXml, so TooDeep shows that the depth limit struck first.
    QTest::newRow("items in titles, 256 KiB") << itemsInTitles << int(GeoStatus::TooDeep) << QStringList{};
    QTest::newRow("items in titles, 1 MiB, closed")
        << QByteArray("<r>" + QByteArray("<item><title>x").repeated(kGeoMaxAnswerBytes / 14 / 2 - 1) +
                      QByteArray("</title></item>").repeated(kGeoMaxAnswerBytes / 14 / 2 - 1) + "</r>")
        << int(GeoStatus::TooDeep) << QStringList{};
    QTest::newRow("a chain, 1 MiB") << QByteArray("<a>x").repeated(kGeoMaxAnswerBytes / 4)
                                    << int(GeoStatus::TooDeep) << QStringList{};
    // Writes n attributes with different names, a0, a1 and so on, so that a row tests their number
    // and doesn't fail on a repeated name.
    const auto attributes = [](int n, const QByteArray& value = {}) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += " a" + QByteArray::number(i) + "='" + value + "'";
        return out;
    };
    QTest::newRow("32 attributes on an element are read")
        << answer("<item" + attributes(32) + "><title>t</title><localName_3/><lng/><lat/></item>") << ok
        << QStringList{u"t"_s};
    QTest::newRow("33 attributes on an element are refused")
        << answer("<item" + attributes(33) + "><title>t</title><localName_3/><lng/><lat/></item>")
        << int(GeoStatus::TooManyAttributes) << QStringList{};
    // Counting '=' signs would pass 32 here several times over, though the item has only 30
    // attributes. The '>' inside their values also must not be taken for the end of the tag.
    QTest::newRow("'=' in values, comments, CDATA and instructions is no attribute")
        << answer("<!--" + QByteArray("a=").repeated(40) + "--><?p " + QByteArray("a=").repeated(40) +
                  "?><item" + attributes(30, "=>=") + "><title><![CDATA[" + QByteArray("=").repeated(40) +
                  "]]></title><localName_3/><lng/><lat/></item>")
        << ok << QStringList{QString(40, u'=')};
    // A shape that took tens of seconds: the reader's check for twin attributes is quadratic.
    QTest::newRow("attributes on one element, 1 MiB")
        << QByteArray("<r" + attributes(kGeoMaxAnswerBytes / 10) + "/>").left(kGeoMaxAnswerBytes)
        << int(GeoStatus::TooManyAttributes) << QStringList{};
    // Puts a byte order mark in front and writes each unit low byte first. The mark is what tells
    // the reader the encoding, as the texts passed in have no declaration.
    const auto utf16 = [](const QByteArray& utf8) {
        const QString text = u'\uFEFF' + QString::fromUtf8(utf8);
        QByteArray out(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian(text[i].unicode(), out.data() + 2 * i);
        return out;
    };
    // Built without answer(), whose declaration says UTF-8 and would contradict the encodings
    // tried below.
    const QByteArray korean = "<r>" + item(u"부산 중구"_s) + "</r>";
    QTest::newRow("UTF-16") << utf16(korean) << ok << QStringList{u"부산 중구"_s};
    // In UTF-16 each ASCII character is followed by a zero byte, so the attributes have to be
    // counted after decoding. They sit on the root here, so the limit is not just for items.
    QTest::newRow("UTF-16, attributes counted as the reader sees them")
        << utf16("<r" + attributes(33) + ">" + item(u"가"_s) + "</r>") << int(GeoStatus::TooManyAttributes)
        << QStringList{};
    QTest::newRow("declared EUC-KR") << QByteArray(
                                            "<?xml version=\"1.0\" encoding=\"EUC-KR\"?><r><item><title>" +
                                            QByteArray::fromHex("bace bbea") +
                                            "</title><localName_3/><lng/><lat/></item></r>")
                                     << ok << QStringList{u"부산"_s};
    // The bytes are good UTF-8, but the answer is refused and not read under a guessed encoding.
    QTest::newRow("declared encoding unknown")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-none\"?>" + korean) << int(GeoStatus::NotXml)
        << QStringList{};
    // The byte 0xff occurs nowhere in UTF-8. It stands after a complete item and outside it, and
    // still spoils the whole answer.
    QTest::newRow("not valid UTF-8") << QByteArray("<r>" + item(u"가"_s) + "\xff</r>")
                                     << int(GeoStatus::NotXml) << QStringList{};
    QTest::newRow("DTD, external") << QByteArray("<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r>" +
                                                 item(u"가"_s) + "</r>")
                                   << int(GeoStatus::HasDtd) << QStringList{};
}

void TestGeocode::readAnswer()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, status);
    QFETCH(QStringList, titles);
    GeoList list;
    QCOMPARE(GeoStatusName(ReadGeoAnswer(xml, list)), GeoStatusName(GeoStatus(status)));
    // Compared for refused answers too: their rows expect an empty list, so the reader may not
    // leave items behind when it fails.
    QCOMPARE(::titles(list), titles);
}

// Titles are cut to 127 UTF-16 units and localName_3 to 63. The first item exceeds both limits
// (200 and 70), and the second meets them exactly and must come through whole. Neither title
// begins with 경남, so the items keep their order and front() is the long one.
void TestGeocode::cuts()
{
    const QString longTitle = QString(200, u'가');
    const QString longDong = QString(70, u'동');
    GeoList list;
    QCOMPARE(ReadGeoAnswer(answer(item(longTitle, longDong) + item(QString(127, u'나'), QString(63, u'다'))),
                           list),
             GeoStatus::Ok);
    QCOMPARE(list.size(), 2u);
    QCOMPARE(list.front().szTitle, longTitle.left(127));
    QCOMPARE(list.front().szLocalName3, longDong.left(63));
    QCOMPARE(list.back().szTitle, QString(127, u'나'));
    QCOMPARE(list.back().szLocalName3, QString(63, u'다'));

    // A pair of surrogates is kept whole or dropped whole, never halved.
    const QString pairAtEnd = QString(126, u'a') + u"\U0001F600"_s;
    // The pair takes units 127 and 128, so a plain cut at 127 would keep its first half. It goes
    // entirely, and 126 units remain. In the next check it takes units 126 and 127 and fits, and
    // only the b is dropped.
    QCOMPARE(CutGeoText(pairAtEnd, 127), QString(126, u'a'));
    QCOMPARE(CutGeoText(QString(125, u'a') + u"\U0001F600"_s + u'b', 127),
             QString(125, u'a') + u"\U0001F600"_s);
}

void TestGeocode::coordinates_data()
{
    QTest::addColumn<QString>("lng");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // x is (lng - 125) and y is (lat - 33), each in millionths with the rest cut off: 127.1234567
    // gives 2123456.7 and so 2123456. Rounding would give 2123457.
    QTest::newRow("truncated, not rounded") << u"127.1234567"_s << u"36.5432109"_s << 2123456 << 3543210;
    // On paper this is 1978400, but the double lands just below it and is truncated to 1978399.
    // Rounding first would change the stored values.
    QTest::newRow("126.9784: the double falls short") << u"126.9784"_s << u"33"_s << 1978399 << 0;
    QTest::newRow("origin") << u"125"_s << u"33.0"_s << 0 << 0;
    QTest::newRow("west and south are negative") << u"124.5"_s << u"32.5"_s << -500000 << -500000;
    // These come to -0.1 and -0.9 millionths. Rounding down would give -1 for both, where cutting
    // toward zero gives 0.
    QTest::newRow("truncated toward zero") << u"124.9999999"_s << u"32.9999991"_s << 0 << 0;
    // Text that is no number, or empty, is read as 0 and then shifted like a real value, hence
    // -125000000 and -33000000. The item is kept.
    QTest::newRow("not numbers count as 0") << u"동쪽"_s << QString() << -125000000 << -33000000;
    QTest::newRow("blanks around") << u"\n  129.0756  \n"_s << u" 35.1796 "_s << 4075600 << 2179600;
    // Converting a double to an int that cannot hold it is undefined in C++, so the range has to
    // be checked before the cast. The next row fixes the result for nan as INT_MIN.
    QTest::newRow("beyond 32 bits saturates") << u"1e300"_s << u"-1e300"_s << INT_MAX << INT_MIN;
    QTest::newRow("nan") << u"nan"_s << u"inf"_s << INT_MIN << INT_MAX;
}

void TestGeocode::coordinates()
{
    QFETCH(QString, lng);
    QFETCH(QString, lat);
    QFETCH(int, x);
    QFETCH(int, y);
    GeoList list;
    QCOMPARE(ReadGeoAnswer(answer(item(u"t"_s, u"d"_s, lng.toUtf8(), lat.toUtf8())), list), GeoStatus::Ok);
    // ReadGeoAnswer alone does not give the numbers the checks need. This second step fills nX and
    // nY from the item's texts.
    EncodeCoordinates(list);
    QCOMPARE(list.front().nX, x);
    QCOMPARE(list.front().nY, y);
}

void TestGeocode::answerInPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closeAtEnd");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const auto ok = int(GeoStatus::Ok);
    // The length ends the body: the reader must be done after "hello" without waiting for a close,
    // and ", more" is not part of it.
    QTest::newRow("Content-Length, more after it")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello, more") << false << ok
        << QByteArray("hello");
    // The chunks hold 3 and 9 bytes and join to "hello, world". The text after ';' on a size line
    // is skipped, and so is the trailer after the chunk of size 0.
    QTest::newRow("chunked, extensions and trailers")
        << QByteArray(
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;a=b\r\nhel\r\n9\r\nlo, world\r\n"
               "0\r\nX: y\r\n\r\n")
        << false << ok << QByteArray("hello, world");
    // With neither a length nor chunks, only the close marks the end, so this row needs closeAtEnd
    // to be finished.
    QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\nServer: x\r\n\r\nabc") << true << ok
                                 << QByteArray("abc");
    QTest::newRow("chunk without its CRLF")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhelXX0\r\n\r\n") << false
        << int(GeoStatus::HttpError) << QByteArray();
    QTest::newRow("chunk size not hex")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false
        << int(GeoStatus::HttpError) << QByteArray();
    QTest::newRow("two different lengths")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd") << false
        << int(GeoStatus::HttpError) << QByteArray();
    // The limit is 1024 bytes without the line end: "3;" and 1022 more. The next row has one byte
    // more and is refused.
    QTest::newRow("a chunk line of the longest length")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;" + QByteArray(1022, 'e') +
                      "\r\nabc\r\n0\r\n\r\n")
        << false << ok << QByteArray("abc");
    QTest::newRow("a chunk line one longer")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;" + QByteArray(1023, 'e') +
                      "\r\nabc\r\n0\r\n\r\n")
        << false << int(GeoStatus::HttpError) << QByteArray();
    QByteArray longestHead = "HTTP/1.1 200 OK\r\nX: ";
    // Pads the head to exactly 64 KiB, counting the status line and the start of the X header but
    // not the CRLFs that end it.
    longestHead += QByteArray(64 * 1024 - longestHead.size(), 'h');
    QTest::newRow("a head of the longest length")
        << QByteArray(longestHead + "\r\n\r\nabc") << true << ok << QByteArray("abc");
    // Two of the five announced bytes came before the close. That counts as a lost connection,
    // Unreachable, not as a malformed answer.
    QTest::newRow("closed inside the chunks")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab") << true
        << int(GeoStatus::Unreachable) << QByteArray();
}

void TestGeocode::answerInPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closeAtEnd);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // One byte at a time: every line and chunk boundary falls between two reads somewhere.
    HttpAnswerReader reader(1024);
    // Feeding goes on after the reader is done or has failed, so Feed must put up with further
    // bytes and leave the outcome as it was.
    for (const char c : bytes)
        reader.Feed(&c, 1);
    if (closeAtEnd)
        reader.Close();
    // A reader that is neither done nor failed is reported as TimedOut. No row expects that, so a
    // reader still waiting for bytes fails the test.
    const GeoStatus got = reader.state() == HttpAnswerReader::State::Done     ? GeoStatus::Ok
                          : reader.state() == HttpAnswerReader::State::Failed ? reader.failure()
                                                                              : GeoStatus::TimedOut;
    QCOMPARE(GeoStatusName(got), GeoStatusName(GeoStatus(status)));
    if (got == GeoStatus::Ok)
        QCOMPARE(reader.body(), body);
}

void TestGeocode::requestAsSent_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");
    const QString key = QString::fromLatin1(kGeoApiKeyDefault);
    QTest::newRow("부산") << QString() << key << u"부산"_s
                          << QByteArray(
                                 "GET /local/geo/addr2coord?apikey=3aeed22e28184dc0ede43c753c604bddfb526eff"
                                 "&output=xml&q=%eb%b6%80%ec%82%b0 HTTP/1.1");
    // The base path "/" must not lead to a double slash before "local".
    QTest::newRow("letters and blank encoded too")
        << u"/"_s << key << u"a b"_s
        << QByteArray(
               "GET "
               "/local/geo/addr2coord?apikey=3aeed22e28184dc0ede43c753c604bddfb526eff&output=xml&q=%61%20%62 "
               "HTTP/1.1");
    // Key and query are escaped differently: in the key only & and = change, with upper-case hex,
    // while the query has each byte escaped, so "1" becomes %31.
    QTest::newRow("base path kept, key escaped")
        << u"/svc/"_s << u"k&q=x"_s << u"1"_s
        << QByteArray("GET /svc/local/geo/addr2coord?apikey=k%26q%3Dx&output=xml&q=%31 HTTP/1.1");
}

void TestGeocode::requestAsSent()
{
    QFETCH(QString, prefix);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QByteArray, line);
    GeoTestServer server;
    // An answer without items makes the call return false with NoItems. That is enough here, as
    // only the request line is under test.
    server.setXml(answer({}));
    GeoList list;
    GeoStatus status{};
    QVERIFY(!GeocodeAddress(text, list, {server.baseUrl() + prefix, key, 5000}, &status));
    QCOMPARE(GeoStatusName(status), "NoItems");
    QCOMPARE(server.requestLines(), QList<QByteArray>{line});
}

void TestGeocode::settingsFromStore()
{
    FreshSettings fresh;
    // Read before anything is stored, so these must be the built-in defaults.
    const GeoSettings defaults = GeoSettings::Load();
    QCOMPARE(defaults.baseUrl, QString::fromLatin1(kGeoBaseUrlDefault));
    QCOMPARE(defaults.apiKey, QString::fromLatin1(kGeoApiKeyDefault));
    QCOMPARE(defaults.timeoutMs, 10000);

    GeoTestServer server;
    server.setXml(answer(item(u"부산 중구"_s, u"중앙동"_s, "129.0324", "35.1047")));
    SetSettingValue(QString::fromLatin1(kGeoBaseUrlKey), server.baseUrl());
    SetSettingValue(QString::fromLatin1(kGeoApiKeyKey), u"abc123"_s);
    SetSettingValue(QString::fromLatin1(kGeoTimeoutKey), 2000);
    QCOMPARE(GeoSettings::Load().timeoutMs, 2000);
    GeoList list;
    // Without settings passed in, the call takes them from the store. The request line below
    // proves it: it reached this server with the key abc123.
    QVERIFY(GeocodeAddress(u"중앙"_s, list));
    // value(0) gives an empty array if no request came, so the comparison fails cleanly where
    // at(0) would be out of range.
    QCOMPARE(server.requestLines().value(0),
             QByteArray("GET /local/geo/addr2coord?apikey=abc123&output=xml&q=%ec%a4%91%ec%95%99 HTTP/1.1"));
    QCOMPARE(list.size(), 1u);
    QCOMPARE(list.front().szLocalName3, u"중앙동"_s);
    QCOMPARE(list.front().nX, 4032399); // the double product falls just short
    QCOMPARE(list.front().nY, 2104700);
}

void TestGeocode::goodAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("titles");
    const QByteArray three = answer(item(u"경남 김해시 내동"_s, u"내동"_s, "128.8894", "35.2342") +
                                    item(u"부산 해운대구 우동"_s, u"우동"_s, "129.1586", "35.1631") +
                                    item(u"경남 양산시 물금읍"_s, u"물금읍"_s, "129.0120", "35.3100"));
    const QStringList ordered{u"경남 양산시 물금읍"_s, u"경남 김해시 내동"_s, u"부산 해운대구 우동"_s};
    QTest::newRow("Content-Length") << GeoTestServer::okHead(three.size()) + three << ordered;
    QTest::newRow("until close") << GeoTestServer::okHead() + three << ordered;
    QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Pieces of 100 bytes pay no heed to characters or tags, so the body must be joined before it
    // is decoded. Sizes are in hex: a full piece is announced as "64".
    for (qsizetype at = 0; at < three.size(); at += 100) {
        const QByteArray piece = three.mid(at, 100);
        chunked += QByteArray::number(piece.size(), 16) + ";x=1\r\n" + piece + "\r\n";
    }
    QTest::newRow("chunked") << chunked + "0\r\nX-Trailer: 1\r\n\r\n" << ordered;
    QByteArray full = answer(item(u"가"_s));
    // The comment's marks take 4 and 3 bytes, hence the 7, which brings the answer to exactly
    // kGeoMaxAnswerBytes. That size is still allowed; badAnswers has the case one byte over.
    full.insert(full.indexOf("</channel>"),
                "<!--" + QByteArray(kGeoMaxAnswerBytes - full.size() - 7, 'x') + "-->");
    QTest::newRow("exactly 1 MiB") << GeoTestServer::okHead(full.size()) + full << QStringList{u"가"_s};
}

void TestGeocode::goodAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, titles);
    GeoTestServer server;
    server.setAnswer(GeoTestServer::Mode::Raw, bytes);
    GeoList list;
    GeoStatus status{};
    QVERIFY(GeocodeAddress(u"동"_s, list, settingsFor(server.baseUrl()), &status));
    QCOMPARE(GeoStatusName(status), "Ok");
    QCOMPARE(::titles(list), titles);
    // Only the three-item rows have these coordinates. The front item is the last one sent, at
    // 129.0120 and 35.3100, so 4.012 and 2.31 degrees from the origin.
    if (list.size() == 3) {
        QCOMPARE(list.front().nX, 4012000);
        QCOMPARE(list.front().nY, 2310000);
    }
}

void TestGeocode::badAnswers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("dead");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("status");

    const auto raw = int(GeoTestServer::Mode::Raw);
    const QByteArray good = answer(item(u"부산"_s));
    const auto ok = [](const QByteArray& body) { return GeoTestServer::okHead(body.size()) + body; };
    QTest::newRow("unreachable") << raw << QByteArray() << true << 5000 << int(GeoStatus::Unreachable);
    QTest::newRow("closed without answer")
        << raw << QByteArray() << false << 5000 << int(GeoStatus::Unreachable);
    // The head announces 10 bytes more than are sent. The XML is complete, yet the answer is
    // refused because the connection ended early.
    QTest::newRow("body cut short") << raw << QByteArray(GeoTestServer::okHead(good.size() + 10) + good)
                                    << false << 5000 << int(GeoStatus::Unreachable);
    // The body is a good answer, so only the 401 can cause the failure: the status must be checked
    // before the body is used.
    QTest::newRow("error status") << raw
                                  << QByteArray("HTTP/1.1 401 Unauthorized\r\nContent-Length: " +
                                                QByteArray::number(good.size()) + "\r\n\r\n" + good)
                                  << false << 5000 << int(GeoStatus::HttpError);
    QTest::newRow("redirect not followed")
        << raw << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://example.invalid/\r\n\r\n") << false
        << 5000 << int(GeoStatus::HttpError);
    QTest::newRow("not HTTP") << raw << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << 5000
                              << int(GeoStatus::HttpError);
    QTest::newRow("not XML") << raw << ok("<html><body>oops") << false << 5000 << int(GeoStatus::NotXml);
    QTest::newRow("lists of different lengths")
        << raw << ok(answer(item(u"가"_s) + "<item><title>나</title><lng>1</lng><lat>2</lat></item>"))
        << false << 5000 << int(GeoStatus::ListMismatch);
    QTest::newRow("DTD") << raw
                         << ok("<!DOCTYPE channel [<!ENTITY x \"경남\">]><channel>" + item(u"&x;"_s) +
                               "</channel>")
                         << false << 5000 << int(GeoStatus::HasDtd);
    // Only the announced length is too large, by one byte; the body sent is small. The refusal
    // must therefore rest on the header.
    QTest::newRow("over 1 MiB announced")
        << raw << QByteArray(GeoTestServer::okHead(kGeoMaxAnswerBytes + 1) + good) << false << 5000
        << int(GeoStatus::TooLarge);
    QByteArray big = good;
    // Blanks before the closing tag keep the XML well formed, so nothing but the size is wrong.
    // Sent as a chunk, it has no Content-Length to be refused by.
    big.insert(big.indexOf("</channel>"), QByteArray(kGeoMaxAnswerBytes, ' '));
    QTest::newRow("over 1 MiB in chunks")
        << raw
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      QByteArray::number(big.size(), 16) + "\r\n" + big + "\r\n0\r\n\r\n")
        << false << 5000 << int(GeoStatus::TooLarge);
    QTest::newRow("no answer") << int(GeoTestServer::Mode::Silent) << QByteArray() << false << 300
                               << int(GeoStatus::TimedOut);
    // Bytes keep arriving, so a timeout that started again with each one would not end this. The
    // 400 ms must cover the whole exchange.
    QTest::newRow("answer that never ends, a byte at a time")
        << int(GeoTestServer::Mode::Trickle) << QByteArray(GeoTestServer::okHead() + "<channel>") << false
        << 400 << int(GeoStatus::TimedOut);
}

void TestGeocode::badAnswers()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, dead);
    QFETCH(int, timeoutMs);
    QFETCH(int, status);
    GeoTestServer server;
    server.setAnswer(GeoTestServer::Mode(mode), bytes);
    GeoList list;
    GeoStatus got{};
    QVERIFY(!GeocodeAddress(u"부산"_s, list,
                            settingsFor(dead ? GeoTestServer::deadBaseUrl() : server.baseUrl(), timeoutMs),
                            &got));
    QCOMPARE(GeoStatusName(got), GeoStatusName(GeoStatus(status)));
    QVERIFY(list.empty());
}

void TestGeocode::floodIsCutOff()
{
    GeoTestServer server;
    // This head is made without a length, so the limit has to be applied to the bytes as they come
    // in.
    server.setAnswer(GeoTestServer::Mode::Flood, GeoTestServer::okHead() + "<channel>");
    GeoList list;
    GeoStatus status{};
    QVERIFY(!GeocodeAddress(u"부산"_s, list, settingsFor(server.baseUrl()), &status));
    QCOMPARE(GeoStatusName(status), "TooLarge");
    QVERIFY(list.empty());
    // The client hung up instead of reading on: the server never got near the end of its flood.
    QTRY_VERIFY(server.clientHungUp());
    // Socket buffers can take in more than the client reads, so the bound is a loose quarter of
    // the cap and not the 1 MiB limit.
    QVERIFY2(server.floodWritten() < GeoTestServer::kFloodCap / 4, QByteArray::number(server.floodWritten()));
}

void TestGeocode::deadlineNotBefore_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("bytes");
    // A timer of coarse accuracy may fire up to 5 % before or after its time; each row has a fair
    // chance to catch one firing early.
    QTest::newRow("no answer") << int(GeoTestServer::Mode::Silent) << QByteArray();
    QTest::newRow("a byte at a time")
        << int(GeoTestServer::Mode::Trickle) << QByteArray(GeoTestServer::okHead() + "<channel>");
    QTest::newRow("no answer, again") << int(GeoTestServer::Mode::Silent) << QByteArray();
    QTest::newRow("a byte at a time, again")
        << int(GeoTestServer::Mode::Trickle) << QByteArray(GeoTestServer::okHead() + "<channel>");
}

void TestGeocode::deadlineNotBefore()
{
    // An answer still arriving within GEO_TIMEOUT_MS counts: the deadline never ends it sooner.
    QFETCH(int, mode);
    QFETCH(QByteArray, bytes);
    GeoTestServer server;
    server.setAnswer(GeoTestServer::Mode(mode), bytes);
    GeoList list;
    GeoStatus status{};
    QElapsedTimer t;
    // Started before the call, so the measured time includes connecting and cannot come out
    // shorter than the wait itself.
    t.start();
    QVERIFY(!GeocodeAddress(u"부산"_s, list, settingsFor(server.baseUrl(), 1000), &status));
    const qint64 ms = t.elapsed();
    QCOMPARE(GeoStatusName(status), "TimedOut");
    // A timer firing 5 % early would end near 950 ms and fail here.
    QVERIFY2(ms >= 1000, qPrintable(u"ended after %1 ms"_s.arg(ms)));
    QVERIFY2(ms < 4000, qPrintable(u"ended after %1 ms"_s.arg(ms))); // only against a hang
}

// Gives the tests a QCoreApplication, so they run without a display.
QTEST_GUILESS_MAIN(TestGeocode)
#include "tst_geocode.moc"
