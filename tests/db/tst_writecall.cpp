// Calls of write procedures and what came of them: the refusal's text cut at its returned length,
// and against the reference database every way a call ends, each with its outcome.
#include "db/CDbQuery.h"
#include "db/WriteCall.h"
#include "support/TestSupport.h"

#include <QTest>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

// Checks how the raw answer of a write procedure, a code and a text in a fixed buffer, becomes a
// status, a failure kind and a message. refusalText fills a WriteAnswer by hand and passes it to
// ReadWriteAnswer, so the rules for the text's length are checked apart from any query. The other
// tests bind the answer to a CDbQuery and give both to RunWriteCall, against a procedure that init
// installs in the database after resetting it. The two enums are metatypes because outcome_data
// hands them over as columns.
Q_DECLARE_METATYPE(keld::WriteStatus)
Q_DECLARE_METATYPE(keld::WriteFailure)

class TestWriteCall : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void refusalText_data();
    void refusalText();
    void outcome_data();
    void outcome();
    void nothingOfAnEarlierCallRemains();

private:
    std::unique_ptr<FreshSettings> m_settings;
};

void TestWriteCall::refusalText_data()
{
    QTest::addColumn<QString>("arrived");
    // Bytes, as ODBC counts them, two to a UTF-16 unit: the 13 characters of the first row make
    // 26.
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("shown");
    const QString long127 = QString(126, u'가') + u'끝';
    QTest::newRow("as returned") << u"이미 취소된 오더입니다."_s << qint64(26)
                                 << u"이미 취소된 오더입니다."_s;
    QTest::newRow("shorter length wins over the terminator") << u"abcdef"_s << qint64(6) << u"abc"_s;
    QTest::newRow("odd byte count rounds down") << u"abcdef"_s << qint64(5) << u"ab"_s;
    // SQL_NULL_DATA means the driver wrote no text, so what already stood in the buffer must not
    // be shown.
    QTest::newRow("null") << u"stale"_s << qint64(SQL_NULL_DATA) << QString();
    QTest::newRow("length untold: up to the terminator")
        << u"이미 취소된 오더입니다.\0"_s << qint64(SQL_NO_TOTAL) << u"이미 취소된 오더입니다."_s;
    QTest::newRow("127 characters whole") << long127 << qint64(254) << long127;
    // 600 bytes would be 300 characters, the length of the whole text before it was cut; only the
    // 127 that arrived may be read.
    QTest::newRow("longer, cut at the buffer") << long127 << qint64(600) << long127;
}

void TestWriteCall::refusalText()
{
    QFETCH(QString, arrived);
    QFETCH(qint64, length);
    QFETCH(QString, shown);
    WriteAnswer answer;
    // Filler instead of a terminator: a read past the returned length would bring a '#' into the
    // message. Only the SQL_NO_TOTAL row carries a terminator, inside its own literal.
    std::fill(std::begin(answer.szMessage), std::end(answer.szMessage), SQLWCHAR(u'#'));
    for (qsizetype i = 0; i < arrived.size() && i < 127; ++i)
        answer.szMessage[i] = arrived[i].unicode();
    answer.nMessageLen = length;
    answer.nCode = -9;
    const WriteOutcome outcome = ReadWriteAnswer(answer, 1);
    QCOMPARE(outcome.status, WriteStatus::Refused);
    QCOMPARE(outcome.message, shown);
}

namespace {
// xf_test_write(what): a write procedure's answer as the row of what says.
const QString kWriteProcedure = uR"SQL(
CREATE FUNCTION public.xf_test_write(what text) RETURNS TABLE (code integer, message text, extra text)
LANGUAGE plpgsql AS $f$
BEGIN
    IF what = 'done' THEN
        RETURN QUERY SELECT 1, ''::text, 'x'::text;
    ELSIF what = 'refuse' THEN
        RETURN QUERY SELECT -3, '이미 취소된 오더입니다.'::text, 'x'::text;
    ELSIF what = 'code 0' THEN
        RETURN QUERY SELECT 0, '고객 마일리지 한도를 넘습니다.'::text, 'x'::text;
    ELSIF what = 'refuse, then done' THEN
        RETURN QUERY SELECT -3, '먼저 거절'::text, 'x'::text UNION ALL SELECT 1, ''::text, 'x'::text;
    ELSIF what = 'no code' THEN
        RETURN QUERY SELECT NULL::integer, '결과 코드 없음'::text, 'x'::text;
    ELSIF what = 'fail' THEN
        RAISE EXCEPTION 'the write fails on purpose';
    END IF;
END
$f$;
GRANT EXECUTE ON FUNCTION public.xf_test_write(text) TO "Narev";
)SQL"_s;
} // namespace

// Runs before each data row as well. The procedure goes in after the reset, because its script
// says CREATE FUNCTION without OR REPLACE, which PostgreSQL refuses while the same function
// exists.
void TestWriteCall::init()
{
    m_settings = std::make_unique<FreshSettings>();
    RefDb::Reset();
    RefDb::UseInSettings();
    RefDb::Psql(kWriteProcedure);
}

void TestWriteCall::cleanup()
{
    m_settings.reset();
}

void TestWriteCall::outcome_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("badFetch"); // an extra column bound where its text cannot go
    QTest::addColumn<WriteStatus>("status");
    QTest::addColumn<WriteFailure>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("diagnosed"); // the call's diagnostics were shown
    using S = WriteStatus;
    using F = WriteFailure;
    QTest::newRow("done") << u"done"_s << false << S::Done << F::None << QString() << false;
    QTest::newRow("refused") << u"refuse"_s << false << S::Refused << F::None << u"이미 취소된 오더입니다."_s
                             << false;
    QTest::newRow("code 0 is a refusal")
        << u"code 0"_s << false << S::Refused << F::None << u"고객 마일리지 한도를 넘습니다."_s << false;
    // xf_test_notice_done: the execute succeeds with information.
    QTest::newRow("done after a notice") << u"notice"_s << false << S::Done << F::None << QString() << false;
    // UNION ALL returns -3 and then 1: the outcome follows the 1, and the text of the refused row
    // does not remain.
    QTest::newRow("the last row counts")
        << u"refuse, then done"_s << false << S::Done << F::None << QString() << false;
    // No branch of the procedure matches this word, so it returns an empty set: the call ran
    // without a failure, yet nothing tells what came of it.
    QTest::newRow("no row") << u"nothing"_s << false << S::Unknown << F::None << QString() << false;
    // The row does bring a text, but without a code it is neither done nor refused, and the text
    // is dropped.
    QTest::newRow("a row without a code")
        << u"no code"_s << false << S::Unknown << F::None << QString() << false;
    QTest::newRow("execute fails") << u"fail"_s << false << S::Unknown << F::Execute << QString() << true;
    // The procedure answers 1 here too; since its row cannot be fetched, the outcome is unknown
    // and not done.
    QTest::newRow("fetch fails") << u"done"_s << true << S::Unknown << F::Fetch << QString() << true;
}

void TestWriteCall::outcome()
{
    QFETCH(QString, what);
    QFETCH(bool, badFetch);
    QFETCH(WriteStatus, status);
    QFETCH(WriteFailure, failure);
    QFETCH(QString, message);
    QFETCH(bool, diagnosed);
    MessageRecorder messages;

    const bool notice = what == u"notice"_s;
    CDbQuery query(notice ? u"xf_test_notice_done"_s : u"xf_test_write"_s);
    if (!notice)
        query.AddText(what);
    WriteAnswer answer;
    // The answer's columns are bound first, so that the GUID below takes the next number from
    // m_nColumn and meets the 'x' of the extra column, which cannot be converted.
    BindWriteAnswer(answer, query);
    SQLGUID guid{};
    SQLLEN guidInd = 0;
    if (badFetch)
        SQLBindCol(query.hStmt, static_cast<SQLUSMALLINT>(query.m_nColumn++), SQL_C_GUID, &guid, sizeof guid,
                   &guidInd);
    const WriteOutcome outcome = RunWriteCall(query, answer);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.failure, failure);
    QCOMPARE(outcome.message, message);
    QCOMPARE(!messages.messages().isEmpty(), diagnosed);
}

void TestWriteCall::nothingOfAnEarlierCallRemains()
{
    // One statement for a series of calls: a call without an answer row after a refused one is
    // unknown, not refused again with the earlier text.
    CDbQuery query;
    // Made without a call name, the query is connected and given its statement by hand: the
    // bindings need hStmt before the first Begin.
    QVERIFY(query.Connect());
    SQLAllocHandle(SQL_HANDLE_STMT, query.hDbc, &query.hStmt);
    WriteAnswer answer;
    // Bound once for all three calls. The second brings no row, so its fetch writes nothing into
    // these buffers, and the -3 and its text would still be there if nothing cleared them.
    BindWriteAnswer(answer, query);
    QStringList outcomes;
    for (const QString& what : {u"refuse"_s, u"nothing"_s, u"done"_s}) {
        query.Begin(u"xf_test_write"_s);
        query.AddText(what);
        const WriteOutcome o = RunWriteCall(query, answer);
        outcomes << u"%1:%2"_s.arg(int(o.status)).arg(o.message);
    }
    // The numbers are the statuses as integers: 1 refused, 2 unknown, 0 done. Nothing after the
    // colon means that no text was carried over.
    QCOMPARE(outcomes, (QStringList{u"1:이미 취소된 오더입니다."_s, u"2:"_s, u"0:"_s}));
}

QTEST_GUILESS_MAIN(TestWriteCall)
#include "tst_writecall.moc"
