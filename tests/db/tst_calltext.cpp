// How arguments become the call text.
#include "db/CDbQuery.h"
#include "db/OleDate.h"

#include <QTest>

// Checks the exact text CDbQuery builds for a call: a name from Begin, arguments appended in order
// by the Add methods, and the parenthesis closed by EndArgs. Single-argument rules sit in a data
// table whose rows carry a function that adds arguments, so one test body serves them all. The
// remaining tests cover the state kept between calls, the question marks left by bound values, and
// the masked text meant for showing. No query is executed here.
class TestCallText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void build_data();
    void build();
    void endArgsTwice();
    void beginReplacesText();
    void boundMarker();
    void parameterMarkers();
    void secretsMaskedInShownText();
};

using Build = std::function<void(CDbQuery&)>;
// QTest keeps table cells by meta type, so the function type is declared as one before it can be a
// column.
Q_DECLARE_METATYPE(Build)

void TestCallText::build_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ints") << Build([](CDbQuery& q) {
        q.AddInt(-5);
        q.AddInt(0);
    }) << QStringLiteral("p(-5,0)");
    QTest::newRow("int extremes") << Build([](CDbQuery& q) {
        q.AddInt(INT_MIN);
        q.AddInt(INT_MAX);
    }) << QStringLiteral("p(-2147483648,2147483647)");
    QTest::newRow("apostrophe") << Build([](CDbQuery& q) { q.AddText(QStringLiteral("O'Neil")); })
                                << QStringLiteral("p('O''Neil')");
    // A null QString gives the same empty literal as an empty one, not the SQL word NULL.
    QTest::newRow("empty and null text") << Build([](CDbQuery& q) {
        q.AddText(QStringLiteral(""));
        q.AddText(QString());
    }) << QStringLiteral("p('','')");
    QTest::newRow("1500 characters cut to 1023")
        << Build([](CDbQuery& q) { q.AddText(QString(1500, u'x')); })
        << QStringLiteral("p('") + QString(1023, u'x') + QStringLiteral("')");
    // The cut counts the characters given, not those written: 1023 apostrophes stay, the z goes,
    // and doubling makes 2046. Cutting after doubling could split a pair and leave the literal
    // unterminated.
    QTest::newRow("apostrophes doubled after the cut")
        << Build([](CDbQuery& q) { q.AddText(QString(1023, u'\'') + u'z'); })
        << QStringLiteral("p('") + QString(2046, u'\'') + QStringLiteral("')");
    {
        QString expected = QStringLiteral("p(");
        for (int i = 0; i < 20; ++i)
            expected +=
                (i ? QStringLiteral(",'") : QStringLiteral("'")) + QString(100, QChar(u'a' + i)) + u'\'';
        expected += u')';
        // The text is 2062 characters: 20 quoted texts of 102, 19 commas, and 3 for the name and
        // parentheses. That needs a capacity of at least 3072.
        QTest::newRow("twenty texts of 100 grow the buffer") << Build([](CDbQuery& q) {
            for (int i = 0; i < 20; ++i)
                q.AddText(QString(100, QChar(u'a' + i)));
        }) << expected;
    }
    QTest::newRow("date 2.0 is day 0")
        << Build([](CDbQuery& q) { q.AddDate(2.0); }) << QStringLiteral("p(0)");
    QTest::newRow("date 2.99 is day 0")
        << Build([](CDbQuery& q) { q.AddDate(2.99); }) << QStringLiteral("p(0)");
    // The fraction is dropped, then 2 is subtracted: 42865.75 becomes 42865, then 42863.
    QTest::newRow("time of day dropped")
        << Build([](CDbQuery& q) { q.AddDate(42865.75); }) << QStringLiteral("p(42863)");
    QTest::newRow("no arguments") << Build([](CDbQuery&) {}) << QStringLiteral("p()");
    QTest::newRow("mixed, no blanks") << Build([](CDbQuery& q) {
        q.AddInt(3);
        q.AddText(QStringLiteral("부산, 해운대 (1)"));
        q.AddDate(42865.0);
    }) << QStringLiteral("p(3,'부산, 해운대 (1)',42863)");
}

void TestCallText::build()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    CDbQuery q;
    q.Begin(QStringLiteral("p"));
    build(q);
    q.EndArgs();
    QCOMPARE(q.CallText(), expected);
    QCOMPARE(q.m_nLength, expected.size());
    // Capacity comes in steps of 1024 and stays strictly above the length, which leaves room for
    // the terminating zero checked next.
    QVERIFY(q.m_nCapacity % 1024 == 0 && q.m_nCapacity > q.m_nLength);
    QCOMPARE(q.m_pszText[q.m_nLength], SQLWCHAR(0));
}

void TestCallText::endArgsTwice()
{
    CDbQuery q;
    q.Begin(QStringLiteral("xf_VersionGet"));
    q.AddText(QStringLiteral("KELD"));
    q.EndArgs();
    // The second call must not add another closing parenthesis; the state stays at 2.
    q.EndArgs();
    QCOMPARE(q.CallText(), QStringLiteral("xf_VersionGet('KELD')"));
    QCOMPARE(q.m_nArgState, 2);
}

void TestCallText::beginReplacesText()
{
    CDbQuery q;
    q.Begin(QStringLiteral("a"));
    q.AddInt(1);
    q.EndArgs();
    // Set by hand to show that Begin resets the argument state and the text but leaves the column
    // alone.
    q.m_nColumn = 4;
    q.Begin(QStringLiteral("b"));
    QCOMPARE(q.m_nArgState, 0);
    q.AddInt(2);
    // The parenthesis is still open because EndArgs has not run for the second call.
    QCOMPARE(q.CallText(), QStringLiteral("b(2"));
    QCOMPARE(q.m_nColumn, 4);
}

void TestCallText::boundMarker()
{
    CDbQuery q; // not connected: the binding fails quietly, the marker is still written
    q.Begin(QStringLiteral("xf_Login_Check_Partner"));
    q.AddText(QStringLiteral("id"));
    SQLWCHAR buffer[128];
    SQLLEN indicator = 0;
    q.AddBound(buffer, &indicator);
    q.EndArgs();
    QCOMPARE(q.CallText(), QStringLiteral("xf_Login_Check_Partner('id',?)"));
}

void TestCallText::parameterMarkers()
{
    // Parameters leave only their markers, numbered in order, the output one after the inputs.
    CDbQuery q;
    q.Begin(QStringLiteral("xf_Login_Check_Partner"));
    q.AddTextParam(QStringLiteral("shop'1"), 63);
    q.AddSecretParam(QStringLiteral("canary-pw'x"), 72);
    SQLWCHAR buffer[128];
    SQLLEN indicator = 0;
    q.AddBound(buffer, &indicator);
    q.EndArgs();
    QCOMPARE(q.CallText(), QStringLiteral("xf_Login_Check_Partner(?,?,?)"));
    // Bound values never enter the text, so there is nothing to mask and both forms agree.
    QCOMPARE(q.ShownCallText(), q.CallText());
}

void TestCallText::secretsMaskedInShownText()
{
    CDbQuery q;
    q.Begin(QStringLiteral("xf_Login_Check_Partner"));
    q.AddText(QStringLiteral("shop'1"));
    q.AddSecret(QStringLiteral("canary-pw'x"));
    q.EndArgs();
    // The text to be sent keeps the secret, with its apostrophe doubled; only the shown form
    // replaces it.
    QCOMPARE(q.CallText(), QStringLiteral("xf_Login_Check_Partner('shop''1','canary-pw''x')"));
    QCOMPARE(q.ShownCallText(), QStringLiteral("xf_Login_Check_Partner('shop''1','***')"));
}

QTEST_GUILESS_MAIN(TestCallText)
#include "tst_calltext.moc"
