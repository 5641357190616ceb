// Stored-procedure calls against the reference database.
#include "base/Settings.h"
#include "db/CDbQuery.h"
#include "db/ColumnBinder.h"
#include "db/FetchedText.h"
#include "support/TestSupport.h"

#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// Sends text through the echo procedure and reads it back: as a literal in the call text, or with
// maxChars as a bound parameter.
QString echo(const QString& text, SQLRETURN* executeResult = nullptr, int maxChars = -1)
{
    // The constructor connects and allocates the statement. After a refused connection hStmt is
    // SQL_NULL_HSTMT, so the bind below and Execute get an invalid handle, and the caller sees
    // SQL_INVALID_HANDLE through executeResult.
    CDbQuery q(u"xf_test_echo"_s);
    if (maxChars < 0)
        q.AddText(text);
    else
        q.AddTextParam(text, maxChars);
    // Counted in UTF-16 units and zero-filled, with ample room for the longest text these tests
    // expect back, 1,023 units and the terminator.
    std::vector<SQLWCHAR> buffer(4096);
    SQLLEN indicator = 0;
    // ODBC wants the buffer's length in bytes, hence the multiplication. m_nColumn starts at 1,
    // like ODBC's column numbers, and is moved on by whoever binds.
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_WCHAR, buffer.data(),
               static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &indicator);
    const SQLRETURN rc = q.Execute();
    if (executeResult)
        *executeResult = rc;
    // A marker no test sends, so a call without a row can be told from a row that holds an empty
    // text.
    QString result = u"<no row>"_s;
    // Fetching starts only after a successful Execute and runs until SQL_NO_DATA. With several
    // rows the last one would win. The text is read up to its terminator; the indicator is not
    // consulted.
    if (SQL_SUCCEEDED(rc))
        for (SQLRETURN f = q.Fetch(); f != SQL_ERROR && f != SQL_NO_DATA; f = q.Fetch())
            result = QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()));
    return result;
}

} // namespace

// Qt Test calls init and cleanup around each test function and around each row of its data, so no
// test sees another's settings or recorded messages. A slot ending in _data supplies the rows for
// the slot with the same name without that ending.
class TestDbQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void hostileTextsRoundTrip_data();
    void hostileTextsRoundTrip();
    void surrogatesNeverReachTheDriverBroken_data();
    void surrogatesNeverReachTheDriverBroken();
    void cutPairCannotOpenTheNextArgument();
    void parametersRoundTrip_data();
    void parametersRoundTrip();
    void versionRow();
    void serverDownShowsOneBox();
    void wrongLoginShowsOneBoxWithoutPassword();
    void missingProcedureShowsExecuteBoxes();
    void fetchErrorShowsWarningBoxes();
    void secretsNeverShown();
    void connectionPasswordNeverShown();
    void secretCutInsidePairStaysMasked_data();
    void secretCutInsidePairStaysMasked();
    void secretMaskedOnlyWhereItStands_data();
    void secretMaskedOnlyWhereItStands();
    void oneObjectRunsSeveralCalls();
    void binderNumbersColumnsFromTheQuery();

private:
    // Declared before the recorder, so that the recorder is destroyed first even when cleanup did
    // not run, the same order cleanup uses.
    std::unique_ptr<FreshSettings> m_settings;
    std::unique_ptr<MessageRecorder> m_messages;
};

void TestDbQuery::init()
{
    // The fresh settings must be in place before UseInSettings points them at the reference
    // database. The recorder is made last, so a test begins with an empty list that holds nothing
    // from the set-up.
    m_settings = std::make_unique<FreshSettings>();
    RefDb::Reset();
    RefDb::UseInSettings();
    m_messages = std::make_unique<MessageRecorder>();
}

void TestDbQuery::cleanup()
{
    // Taken down in the reverse order of init: the recorder goes while the settings still exist.
    m_messages.reset();
    m_settings.reset();
}

void TestDbQuery::hostileTextsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophe") << u"'"_s;
    QTest::newRow("two apostrophes") << u"''"_s;
    QTest::newRow("backslash") << u"\\"_s;
    QTest::newRow("brace") << u"}"_s;
    QTest::newRow("close call frame") << u")}"_s;
    QTest::newRow("nested call") << u"{ call x()}"_s;
    // This letter and the fullwidth form below are no SQL quotes, but a conversion to a narrower
    // character set may turn them into a plain apostrophe. They must come back as the same code
    // points, neither doubled nor replaced.
    QTest::newRow("modifier apostrophe") << u"ʼ"_s;
    QTest::newRow("fullwidth apostrophe") << u"＇"_s;
    QTest::newRow("korean") << u"부산광역시 해운대구 우동 1408-3, (센텀)"_s;
    QTest::newRow("injection") << u"x'); drop table orders; --"_s;
    // Outside a literal ODBC would take this as a parameter marker and miss its binding; inside
    // the quotes it has to stay text.
    QTest::newRow("question mark") << u"?"_s;
    // 1,022 + 1 = 1,023 units, exactly the limit, with the apostrophe last. Doubling it makes
    // 1,024 units in the call text, so the limit must count the text before quoting, or the
    // apostrophe would be lost or half of its pair cut off.
    QTest::newRow("1023 characters") << QString(1022, u'가') + u'\'';
}

void TestDbQuery::hostileTextsRoundTrip()
{
    QFETCH(QString, text);
    SQLRETURN rc = SQL_ERROR;
    // The server's answer is compared, not the call text, so a wrong escape shows up as a changed
    // text, a failed call or a recorded message.
    QCOMPARE(echo(text, &rc), text);
    QVERIFY(SQL_SUCCEEDED(rc));
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
}

namespace {
const QString kEmoji = u"\U0001F600"_s; // two UTF-16 units
// The halves of U+1F600: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits 0x3D give 0xD800 + 0x3D,
// and whose lower ten bits 0x200 give 0xDC00 + 0x200.
const QChar kHigh(char16_t(0xD83D));
const QChar kLow(char16_t(0xDE00));
const QChar kReplacement(char16_t(0xFFFD));
} // namespace

void TestDbQuery::surrogatesNeverReachTheDriverBroken_data()
{
    // A text argument is cut at 1,023 UTF-16 units, never between the halves of a pair, and a
    // half without its partner travels as U+FFFD.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Pushes the first three texts over the limit. It starts with an apostrophe, so a cut one unit
    // too late would show in the result.
    const QString tail = u"'tail"_s;
    // 1,021 + 2 = 1,023: the pair fills the limit exactly, and only the tail is dropped.
    QTest::newRow("emoji at units 1022-1023 fits")
        << QString(1021, u'a') + kEmoji + tail << QString(1021, u'a') + kEmoji;
    // The high half would be unit 1,023 and the low half 1,024, so the cut steps back by one and
    // 1,022 units remain. No U+FFFD is expected here, because the pair was whole in the input.
    QTest::newRow("emoji at units 1023-1024 is cut whole")
        << QString(1022, u'a') + kEmoji + tail << QString(1022, u'a');
    QTest::newRow("emoji at unit 1024 is beyond the cut")
        << QString(1023, u'a') + kEmoji + tail << QString(1023, u'a');
    QTest::newRow("lone high surrogate at the end") << u"abc"_s + kHigh << u"abc"_s + kReplacement;
    // A converter that takes the unit after a high half as its partner would swallow the
    // apostrophe and upset the quoting. The half must be replaced alone and the apostrophe kept.
    QTest::newRow("lone high surrogate before an apostrophe")
        << u"ab"_s + kHigh + u"'cd"_s << u"ab"_s + kReplacement + u"'cd"_s;
    QTest::newRow("lone high surrogate in the middle")
        << u"ab"_s + kHigh + u"cd"_s << u"ab"_s + kReplacement + u"cd"_s;
    QTest::newRow("lone low surrogate") << u"ab"_s + kLow + u"cd"_s << u"ab"_s + kReplacement + u"cd"_s;
    // A low half followed by a high half forms no character, so each is replaced separately and
    // the length stays at four units.
    QTest::newRow("pair in the wrong order")
        << u"a"_s + kLow + kHigh + u"b"_s << u"a"_s + kReplacement + kReplacement + u"b"_s;
    // In two adjacent pairs the first one's low half stands directly before the second one's high
    // half; neither may be mistaken for a lone half.
    QTest::newRow("pairs are kept") << u"가"_s + kEmoji + kEmoji + u"'"_s
                                    << u"가"_s + kEmoji + kEmoji + u"'"_s;
}

void TestDbQuery::surrogatesNeverReachTheDriverBroken()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    SQLRETURN rc = SQL_ERROR;
    QCOMPARE(echo(text, &rc), expected);
    QVERIFY(SQL_SUCCEEDED(rc));
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
}

void TestDbQuery::cutPairCannotOpenTheNextArgument()
{
    // A departure whose emoji straddles the cut, followed by texts that would run as SQL if the
    // departure's literal stayed open.
    const QString departure = QString(1022, u'a') + kEmoji;
    // Written with dollar quotes and no apostrophe, so it would be valid SQL outside a literal. If
    // the departure lost its closing quote, the quote meant to open this text would close the
    // departure instead, and the || and current_user here would be evaluated.
    const QString destination = u"||$$ INJECTED user=$$||current_user||$$ $$||"_s;
    // Would supply the remaining arguments itself, close the call and comment out the rest, so a
    // broken literal would give a call that still parses rather than a plain syntax error.
    const QString memo = u",$$d$$,100,100,1,1,$$m$$,0,0,0)--"_s;
    // Taken before the call, so the later check does not depend on how many orders the reference
    // data holds.
    const int before = RefDb::Psql(u"SELECT count(*) FROM keld.orders"_s).toInt();

    CDbQuery q(u"xf_App_Customer_OrderSet"_s);
    q.AddInt(10);
    q.AddInt(1001);
    q.AddText(u"010-1234-5678"_s);
    q.AddText(departure);
    q.AddText(destination);
    q.AddInt(4059200);
    q.AddInt(2157700);
    q.AddInt(1);
    q.AddInt(1);
    q.AddText(memo);
    q.AddInt(0);
    q.AddInt(0);
    q.AddInt(0);
    SQLINTEGER code = 0;
    SQLLEN ind = 0;
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_LONG, &code, 0, &ind);
    QVERIFY(SQL_SUCCEEDED(q.Execute()));
    // Reads to the end of the result; the bound code keeps the last row's value. It began at 0, so
    // the 1 checked below came from the server.
    while (SQL_SUCCEEDED(q.Fetch())) {
    }
    QCOMPARE(code, 1);
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));

    // Exactly one order more: the call stored its row once and nothing added another.
    QCOMPARE(RefDb::Psql(u"SELECT count(*) FROM keld.orders"_s).toInt(), before + 1);
    // Newest order first. The departure is compared inside the database, giving t only if all
    // 1,022 letters and nothing of the emoji arrived; destination and memo must be stored as the
    // literal texts sent, and the coordinates must not have shifted to other arguments.
    const QString stored =
        RefDb::Psql(u"SELECT departure = repeat('a', 1022), destination, memo, pos_x, pos_y FROM keld.orders "
                    "ORDER BY order_no DESC LIMIT 1"_s);
    QCOMPARE(stored, u"t|%1|%2|4059200|2157700"_s.arg(destination, memo));
}

void TestDbQuery::parametersRoundTrip_data()
{
    // A text parameter arrives as sent, cut to its limit, never between the halves of a pair, with
    // a half without its partner as U+FFFD; the call text holds only its marker.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("expected");
    // Gathers what could be misread on the way: quotes, a comment, a backslash, the call frame's
    // braces, and the marker forms of ODBC, PostgreSQL and QString::arg. As a parameter it needs
    // no doubling and must come back unchanged.
    const QString hostile = u"x'); drop table orders; -- ''\\ }{ call x()} ? $1 %3"_s;
    QTest::newRow("quotes, call frame, markers") << hostile << 1023 << hostile;
    QTest::newRow("korean") << u"부산광역시 해운대구 (센텀)"_s << 63 << u"부산광역시 해운대구 (센텀)"_s;
    // An empty text must still arrive as a row with an empty text; a lost row would give the
    // marker from echo instead.
    QTest::newRow("empty") << QString() << 63 << QString();
    QTest::newRow("72 characters kept") << QString(72, u'가') << 72 << QString(72, u'가');
    QTest::newRow("cut to the limit") << QString(73, u'가') << 72 << QString(72, u'가');
    // Four units against a limit of three: the third is the emoji's high half, so it goes too and
    // two units remain. The next row has 1 + 2 = 3 units and keeps its emoji.
    QTest::newRow("emoji across the cut is cut whole") << u"ab"_s + kEmoji << 3 << u"ab"_s;
    QTest::newRow("emoji within the limit") << u"a"_s + kEmoji << 3 << u"a"_s + kEmoji;
    QTest::newRow("lone high surrogate")
        << u"ab"_s + kHigh + u"'cd"_s << 63 << u"ab"_s + kReplacement + u"'cd"_s;
    QTest::newRow("lone low surrogate") << u"ab"_s + kLow << 63 << u"ab"_s + kReplacement;
}

void TestDbQuery::parametersRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, expected);
    SQLRETURN rc = SQL_ERROR;
    // The limits in the rows are not negative, which makes echo take its parameter branch.
    QCOMPARE(echo(text, &rc, maxChars), expected);
    QVERIFY(SQL_SUCCEEDED(rc));
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
}

void TestDbQuery::versionRow()
{
    CDbQuery q(u"xf_VersionGet"_s);
    QVERIFY(q.m_bConnected);
    q.AddText(u"KELD"_s);
    SQLSMALLINT version = 0;
    double serverTime = 0;
    SQLWCHAR updater[64] = {};
    SQLLEN i1 = 0, i2 = 0, i3 = 0;
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_SSHORT, &version, 0, &i1);
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_DOUBLE, &serverTime, 0, &i2);
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_WCHAR, updater, sizeof updater, &i3);
    // Compared with SQL_SUCCESS itself, not with SQL_SUCCEEDED: a warning, such as a cut updater
    // text in the fetch below, would fail the test as well.
    QCOMPARE(q.Execute(), SQL_SUCCESS);
    QCOMPARE(q.Fetch(), SQL_SUCCESS);
    QCOMPARE(version, SQLSMALLINT(106));
    QVERIFY(serverTime > 40000);
    // The indicator is the text's length in bytes, so this rules out both a null (-1) and an empty
    // updater.
    QVERIFY(i3 > 0);
    QCOMPARE(q.Fetch(), SQL_NO_DATA);
    // CallText gives the bare call without the { call } frame that the execute boxes put around
    // it.
    QCOMPARE(q.CallText(), u"xf_VersionGet('KELD')"_s);
}

void TestDbQuery::serverDownShowsOneBox()
{
    // Must be set before echo builds its query, since the constructor connects. Only the port
    // changes, so the failure comes from reaching the server and not from the login.
    SetSettingValue(u"DB_CONNECTION"_s,
                    RefDb::ConnectionString().replace(QRegularExpression(u"PORT=\\d+"_s), u"PORT=1"_s));
    SQLRETURN rc = SQL_SUCCESS;
    QCOMPARE(echo(u"x"_s, &rc), u"<no row>"_s);
    QCOMPARE(rc, SQL_INVALID_HANDLE);
    // The box comes from the failed connect; the bind and the Execute that follow on the missing
    // statement must not add a second one.
    QCOMPARE(m_messages->messages().size(), 1);
    const Message m = m_messages->messages().first();
    QCOMPARE(m.caption, u"진단 정보"_s);
    QCOMPARE(m.icon, MessageIcon::None);
    // No call text stands in front, unlike the boxes of a failed Execute or Fetch, because no call
    // had been sent.
    QVERIFY2(m.text.startsWith(u"SQLSTATE:"_s) && m.text.contains(u", 진단정보:"_s), qPrintable(m.text));
}

void TestDbQuery::wrongLoginShowsOneBoxWithoutPassword()
{
    // The server never repeats a refused password, but it names the login: PostgreSQL refuses with
    // "password authentication failed for user "<login>"". A login equal to the password puts the
    // password into the refusal, where the box must mask it.
    const QString canary = u"Canary-7731"_s;
    // Both values become the canary. If the expected part were not found in the connection string,
    // replace would change nothing, the login would succeed and the check of m_bConnected would
    // fail.
    SetSettingValue(u"DB_CONNECTION"_s, RefDb::ConnectionString().replace(u"UID=Narev;PWD=ColdWinter??"_s,
                                                                          u"UID=%1;PWD=%1"_s.arg(canary)));
    CDbQuery q(u"xf_test_echo"_s);
    QVERIFY(!q.m_bConnected);
    QVERIFY(q.hStmt == SQL_NULL_HSTMT);
    QCOMPARE(m_messages->messages().size(), 1);
    const QString box = m_messages->messages().first().text;
    QVERIFY2(!box.contains(canary), qPrintable(box));
    // Only the name between the quotes is masked; the server's reason must stay readable.
    QVERIFY2(box.contains(u"password authentication failed for user \"***\""_s), qPrintable(box));
}

void TestDbQuery::missingProcedureShowsExecuteBoxes()
{
    CDbQuery q(u"xf_NoSuchProcedure"_s);
    q.AddInt(7);
    q.AddText(u"a'b %3"_s); // a place marker of the box text, in an argument
    const SQLRETURN rc = q.Execute();
    QCOMPARE(rc, SQL_ERROR);
    const auto messages = m_messages->messages();
    // One failure may carry several diagnostic records. A failed Execute shows at most three
    // boxes, a failed Fetch up to eleven.
    QVERIFY(!messages.isEmpty() && messages.size() <= 3);
    for (const auto& m : messages) {
        QCOMPARE(m.caption, u"진단 정보"_s);
        QCOMPARE(m.icon, MessageIcon::None);
        // The call is shown as sent, with the apostrophe doubled. The %3 must survive: filling the
        // box text one marker after another would put a later value into the argument.
        QVERIFY2(m.text.startsWith(u"{ call xf_NoSuchProcedure(7,'a''b %3')} SQLSTATE:"_s),
                 qPrintable(m.text));
    }
}

void TestDbQuery::fetchErrorShowsWarningBoxes()
{
    // A text column bound to a type it cannot convert to fails in the fetch, not in the execute.
    CDbQuery q(u"xf_test_echo"_s);
    q.AddText(u"not a guid"_s);
    SQLGUID guid{};
    SQLLEN ind = 0;
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_GUID, &guid, sizeof guid, &ind);
    QVERIFY(SQL_SUCCEEDED(q.Execute()));
    // Execute has already succeeded, since the conversion to a GUID is tried only when the row is
    // fetched into the bound variable.
    QCOMPARE(q.Fetch(), SQL_ERROR);
    const auto messages = m_messages->messages();
    QVERIFY(!messages.isEmpty() && messages.size() <= 11);
    for (const auto& m : messages) {
        QCOMPARE(m.caption, u"진단 정보"_s);
        QCOMPARE(m.icon, MessageIcon::Warning);
        // Fetch boxes put the call in square brackets without the { call } frame, and carry the
        // warning icon that execute boxes lack.
        QVERIFY2(m.text.startsWith(u"[xf_test_echo('not a guid')]SQLSTATE:"_s), qPrintable(m.text));
    }
}

void TestDbQuery::secretsNeverShown()
{
    const QString canary = u"Canary-9912"_s;
    CDbQuery q(u"xf_NoSuchLogin"_s);
    q.AddText(u"shop"_s);
    q.AddSecret(canary);
    QCOMPARE(q.Execute(), SQL_ERROR);
    QVERIFY(!m_messages->messages().isEmpty());
    for (const auto& text : m_messages->texts()) {
        QVERIFY2(!text.contains(canary), qPrintable(text));
        // Only the secret is hidden; the argument before it stays readable, so the box still tells
        // which call failed.
        QVERIFY2(text.contains(u"xf_NoSuchLogin('shop','***')"_s), qPrintable(text));
    }

    // The server quotes the argument it cannot convert: masked in the driver's text as well,
    // whether it was sent in the call text or as a parameter.
    for (bool asParameter : {false, true}) {
        // Drops the boxes of the previous call, or the checks below could pass on old messages.
        m_messages->clear();
        CDbQuery echoing(u"xf_test_fail_after"_s);
        // The apostrophe gives the secret two spellings: doubled in a literal of the call text,
        // single in the server's quote of the value. The mask has to cover both.
        if (asParameter)
            echoing.AddSecretParam(canary + u"'s"_s, 72);
        else
            echoing.AddSecret(canary + u"'s"_s);
        QCOMPARE(echoing.Execute(), SQL_ERROR);
        QVERIFY(!m_messages->messages().isEmpty());
        for (const auto& text : m_messages->texts()) {
            QVERIFY2(!text.contains(canary), qPrintable(text));
            QVERIFY2(text.contains(u"***"_s), qPrintable(text));
        }
    }
}

void TestDbQuery::connectionPasswordNeverShown()
{
    // The connection's password as a plain text argument (typed into a field by mistake): the
    // server quotes the argument it cannot convert, and both the call and the quote are masked.
    const QString password = u"ColdWinter??"_s;
    // Guards the test itself: were the reference password a different one, the text below would be
    // no secret and nothing would need masking.
    QVERIFY(RefDb::ConnectionString().contains(u"PWD="_s + password + u';'));
    CDbQuery q(u"xf_test_fail_after"_s);
    // Added with AddText, so nothing marks it as secret; the mask must come from comparing with
    // the password of the connection in use.
    q.AddText(password);
    QCOMPARE(q.Execute(), SQL_ERROR);
    QVERIFY(!m_messages->messages().isEmpty());
    for (const auto& text : m_messages->texts()) {
        QVERIFY2(!text.contains(password), qPrintable(text));
        QVERIFY2(text.contains(u"{ call xf_test_fail_after('***')}"_s), qPrintable(text));
        // The double quotes are the server's, so this checks its message apart from the masked
        // call above.
        QVERIFY2(text.contains(u"\"***\""_s), qPrintable(text));
    }
}

void TestDbQuery::secretCutInsidePairStaysMasked_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<bool>("fails");
    // The flag decides both expectations: a refused sign-in is an ordinary result without a box,
    // while the other procedure fails and shows its argument.
    QTest::newRow("sign-in refuses quietly") << u"xf_Login_Check_Partner"_s << false;
    QTest::newRow("server quotes the argument") << u"xf_test_fail_after"_s << true;
}

void TestDbQuery::secretCutInsidePairStaysMasked()
{
    // A password whose emoji straddles the cut: sent whole up to the cut, masked wherever shown.
    QFETCH(QString, procedure);
    QFETCH(bool, fails);
    QString secret;
    // Grows in steps of six to 171 * 6 = 1,026 units and is then trimmed to 1,022, so the emoji
    // takes units 1,023 and 1,024 and is cut off whole. The repeated word lets the check below
    // notice even a short piece that leaks.
    while (secret.size() < 1022)
        secret += u"Kanari"_s;
    secret = secret.left(1022) + kEmoji;

    CDbQuery q(procedure);
    if (!fails)
        q.AddText(u"demoshop"_s);
    // What is sent and quoted back has 1,022 units, two fewer than the secret given here. A mask
    // that searched only for the full secret would miss it.
    q.AddSecret(secret);
    const SQLRETURN rc = q.Execute();
    QCOMPARE(SQL_SUCCEEDED(rc), !fails);
    QCOMPARE(m_messages->messages().isEmpty(), !fails);
    for (const auto& text : m_messages->texts()) {
        QVERIFY2(!text.contains(u"Kanari"_s), qPrintable(text));
        QVERIFY2(text.contains(u"***"_s), qPrintable(text));
    }
}

void TestDbQuery::secretMaskedOnlyWhereItStands_data()
{
    // A short secret also appears inside the state code, the native error number or a word of the
    // driver's text: only the secret standing on its own is masked.
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("kept"); // must still be shown
    QTest::newRow("in the state code") << u"42"_s << u"SQLSTATE:42883,"_s;
    // The secret equals the whole native error number, so looking for word boundaries is not
    // enough: the number field itself is left out of masking.
    QTest::newRow("the native error number") << u"1"_s << u"NativeError:1,"_s;
    QTest::newRow("in a word of the message") << u"xecut"_s << u"executing"_s;
    // PostgreSQL folds the unquoted name to lower case in its message, so the secret occurs there
    // as the end of a longer name and must be left alone.
    QTest::newRow("in the procedure's name") << u"login"_s << u"xf_nosuchlogin("_s;
}

void TestDbQuery::secretMaskedOnlyWhereItStands()
{
    QFETCH(QString, secret);
    QFETCH(QString, kept);
    CDbQuery q(u"xf_NoSuchLogin"_s);
    q.AddText(u"shop"_s);
    q.AddSecret(secret);
    QCOMPARE(q.Execute(), SQL_ERROR);
    QVERIFY(!m_messages->messages().isEmpty());
    const QString text = m_messages->messages().first().text;
    QVERIFY2(text.contains(kept), qPrintable(text));
    QVERIFY2(text.contains(u"xf_NoSuchLogin('shop','***')"_s), qPrintable(text));

    // The connection's password as well: a refused login (08001, native error 101) keeps its state
    // code and number whole.
    m_messages->clear();
    // The new password is wrong, so the login is refused, and its two digits end both 08001 and
    // 101. A plain search and replace would damage both.
    SetSettingValue(u"DB_CONNECTION"_s, RefDb::ConnectionString().replace(u"ColdWinter??"_s, u"01"_s));
    CDbQuery refused(u"xf_test_echo"_s);
    QVERIFY(!refused.m_bConnected);
    QCOMPARE(m_messages->messages().size(), 1);
    const QString box = m_messages->messages().first().text;
    // Five code characters and an unbroken number must follow each other from the start of the
    // box; a mask inside either would not match.
    QVERIFY2(QRegularExpression(u"^SQLSTATE:[0-9A-Z]{5}, NativeError:-?[0-9]+, "_s).match(box).hasMatch(),
             qPrintable(box));
}

void TestDbQuery::oneObjectRunsSeveralCalls()
{
    // Built without a procedure, so the test connects and allocates the statement itself, which
    // the other constructor does on its own.
    CDbQuery q;
    QVERIFY(q.Connect());
    QVERIFY(q.m_bConnected);
    SQLAllocHandle(SQL_HANDLE_STMT, q.hDbc, &q.hStmt);
    SQLWCHAR buffer[64];
    SQLLEN ind = 0;
    // Bound once for three calls. ODBC keeps column bindings until they are released, so Begin and
    // Execute must leave them and the statement handle in place.
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_WCHAR, buffer, sizeof buffer, &ind);
    QStringList got;
    // A call with a literal between calls with a parameter: each call's parameters are its own.
    bool asParameter = true;
    // Runs as parameter, literal, parameter. A parameter left over from the first word would
    // disturb the second call, which has no marker.
    for (const QString& word : {u"하나"_s, u"둘"_s, u"셋"_s}) {
        q.Begin(u"xf_test_echo"_s);
        if (asParameter)
            q.AddTextParam(word, 63);
        else
            q.AddText(word);
        asParameter = !asParameter;
        QVERIFY(SQL_SUCCEEDED(q.Execute()));
        // Reading up to SQL_NO_DATA does not close an ODBC cursor, and the test does not close it
        // either; the object must do so before the statement can run again.
        for (SQLRETURN f = q.Fetch(); f != SQL_ERROR && f != SQL_NO_DATA; f = q.Fetch())
            got << QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer));
    }
    QCOMPARE(got, (QStringList{u"하나"_s, u"둘"_s, u"셋"_s}));
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
}

void TestDbQuery::binderNumbersColumnsFromTheQuery()
{
    // One row of every column type the client binds, a null text among them; a long text cut by
    // the driver at the buffer.
    RefDb::Psql(u"CREATE FUNCTION public.xf_test_types() RETURNS TABLE (i integer, s smallint, f real, "
                "d float8, t text, n text, l text) LANGUAGE sql AS $f$ SELECT -7, 106::smallint, "
                "0.7::real, 42863.5::float8, '서면로 68'::text, NULL::text, repeat('가', 40) $f$; "
                "GRANT EXECUTE ON FUNCTION public.xf_test_types() TO \"Narev\";"_s);
    CDbQuery q(u"xf_test_types"_s);
    SQLINTEGER i = 0;
    SQLSMALLINT sh = 0;
    SQLREAL f = 0;
    SQLDOUBLE d = 0;
    // n starts with an old text because the driver writes nothing into the buffer for a null; only
    // the indicator tells that the content is stale. l has room for 31 characters and the
    // terminator, fewer than the 40 sent.
    SQLWCHAR t[64], n[64] = {u'o', u'l', u'd'}, l[32];
    SQLLEN ind[7] = {};
    ColumnBinder bind(q);
    bind.Int(i, ind[0]);
    bind.Short(sh, ind[1]);
    bind.Float(f, ind[2]);
    bind.Double(d, ind[3]);
    bind.Text(t, ind[4]);
    bind.Text(n, ind[5]);
    bind.Text(l, ind[6]);
    QCOMPARE(bind.Count(), 7);
    // Seven binds moved the query's own counter from 1 to 8, so a column bound by hand afterwards
    // would follow on without a clash.
    QCOMPARE(q.m_nColumn, 8);
    QVERIFY(SQL_SUCCEEDED(q.Execute()));
    // The cut text makes this fetch return SQL_SUCCESS_WITH_INFO, which counts as success here and
    // must not be treated as an error.
    QVERIFY(SQL_SUCCEEDED(q.Fetch()));
    QCOMPARE(i, -7);
    QCOMPARE(sh, SQLSMALLINT(106));
    QCOMPARE(f, 0.7f);
    QCOMPARE(d, 42863.5);
    QCOMPARE(FetchedText(t, ind[4]), u"서면로 68"_s);
    QCOMPARE(ind[5], SQLLEN(SQL_NULL_DATA));
    QCOMPARE(FetchedText(n, ind[5]), QString());
    // The indicator may tell the full length of 80 bytes, but reading must stop at the 31
    // characters the buffer really holds.
    QCOMPARE(FetchedText(l, ind[6]), QString(31, u'가'));
    QCOMPARE(q.Fetch(), SQL_NO_DATA);
}

QTEST_GUILESS_MAIN(TestDbQuery)
#include "tst_dbquery.moc"
