// The CSV and clipboard texts of a list: quoting, texts a spreadsheet would run, the byte-order
// mark and the line ends.
#include "grid/TableText.h"

#include <QTest>

using namespace keld;
using namespace Qt::StringLiterals;

// Feeds fixed texts to CsvField, CsvDocument and TabSeparatedRows and compares the results
// exactly, without building a list control. The single-field cases are tables: a slot ending in
// _data adds named rows, and Qt Test runs the slot of the same name once for each row. The
// whole-text slots then check how fields are joined, how lines end and what empty input gives. The
// slots share no state, so their order does not matter.
class TestTableText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void csvField_data()
    {
        // The column names and types must match the QFETCH lines in csvField(), as they are looked
        // up at run time.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << u"하늘동 12"_s << u"하늘동 12"_s;
        // A null and an empty QString compare equal, so either result passes.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("comma") << u"1,500원, 현금"_s << u"\"1,500원, 현금\""_s;
        QTest::newRow("quote") << u"그 \"큰\" 집"_s << u"\"그 \"\"큰\"\" 집\""_s;
        QTest::newRow("line feed") << u"첫줄\n둘째"_s << u"\"첫줄\n둘째\""_s;
        QTest::newRow("carriage return inside") << u"a\rb"_s << u"\"a\rb\""_s;
        // A guarded field is quoted even when it holds no comma, quote or line break: =SUM(A1:A9)
        // becomes "'=SUM(A1:A9)", with the apostrophe inside the quotes.
        QTest::newRow("formula") << u"=SUM(A1:A9)"_s << u"\"'=SUM(A1:A9)\""_s;
        QTest::newRow("plus formula") << u"+cmd|'/c calc'!A0"_s << u"\"'+cmd|'/c calc'!A0\""_s;
        // A leading sign is let through only if the text as a whole reads as a number: -2+3 is
        // guarded, while -3.25 below stays as it is.
        QTest::newRow("minus formula") << u"-2+3"_s << u"\"'-2+3\""_s;
        QTest::newRow("at") << u"@SUM(1)"_s << u"\"'@SUM(1)\""_s;
        QTest::newRow("leading tab") << u"\t=1"_s << u"\"'\t=1\""_s;
        QTest::newRow("leading carriage return") << u"\r=1"_s << u"\"'\r=1\""_s;
        // The quotes come from the comma alone; there is no apostrophe, so the amount can still be
        // read as a number.
        QTest::newRow("negative amount stays a number") << u"-1,500"_s << u"\"-1,500\""_s;
        QTest::newRow("negative decimal") << u"-3.25"_s << u"-3.25"_s;
        QTest::newRow("signed number") << u"+82"_s << u"+82"_s;
        QTest::newRow("lone minus") << u"-"_s << u"\"'-\""_s;
        QTest::newRow("equals later") << u"a=b"_s << u"a=b"_s;
        // A spreadsheet skips blanks and zero-width characters before it looks for a formula, and
        // takes the full-width signs for the plain ones.
        QTest::newRow("spaces first") << u"  =1+2"_s << u"\"'  =1+2\""_s;
        QTest::newRow("no-break space first") << u"\u00A0@SUM(1)"_s << u"\"'\u00A0@SUM(1)\""_s;
        QTest::newRow("ideographic space first") << u"\u3000=HYPERLINK(1)"_s << u"\"'\u3000=HYPERLINK(1)\""_s;
        QTest::newRow("zero-width space first") << u"\u200B+2+3"_s << u"\"'\u200B+2+3\""_s;
        QTest::newRow("zero-width joiners first") << u"\u200C\u200D-2+3"_s << u"\"'\u200C\u200D-2+3\""_s;
        QTest::newRow("word joiner first") << u"\u2060=1"_s << u"\"'\u2060=1\""_s;
        QTest::newRow("byte-order mark first") << u"\uFEFF=1"_s << u"\"'\uFEFF=1\""_s;
        QTest::newRow("line feed first") << u"\n=1"_s << u"\"'\n=1\""_s;
        QTest::newRow("blanks mixed") << u" \u3000\u200B\t=1"_s << u"\"' \u3000\u200B\t=1\""_s;
        QTest::newRow("full-width equals") << u"\uFF1DSUM(A1)"_s << u"\"'\uFF1DSUM(A1)\""_s;
        QTest::newRow("full-width plus") << u"\uFF0B1+1"_s << u"\"'\uFF0B1+1\""_s;
        QTest::newRow("full-width minus") << u"\uFF0D1"_s << u"\"'\uFF0D1\""_s;
        QTest::newRow("full-width at") << u"\uFF20SUM(1)"_s << u"\"'\uFF20SUM(1)\""_s;
        QTest::newRow("blank then full-width") << u"\u3000\uFF1D1"_s << u"\"'\u3000\uFF1D1\""_s;
        // By class: whatever shows as nothing goes before the sign, and a sign counts by its
        // compatibility form.
        QTest::newRow("soft hyphen first") << u"\u00AD=1"_s << u"\"'\u00AD=1\""_s;
        // Unicode classes the Hangul fillers as letters, so skipping only spaces, control and
        // format characters would miss them.
        QTest::newRow("Hangul filler first") << u"\u3164=1"_s << u"\"'\u3164=1\""_s;
        QTest::newRow("half-width Hangul filler first") << u"\uFFA0+1+1"_s << u"\"'\uFFA0+1+1\""_s;
        QTest::newRow("choseong filler first") << u"\u115F@SUM(1)"_s << u"\"'\u115F@SUM(1)\""_s;
        // These code points lie beyond U+FFFF, so each takes two QChars in the string; the sign
        // comes after four.
        QTest::newRow("tag characters first")
            << u"\U000E0041\U000E007F=1"_s << u"\"'\U000E0041\U000E007F=1\""_s;
        QTest::newRow("unassigned tag code point first") << u"\U000E0000-2+3"_s << u"\"'\U000E0000-2+3\""_s;
        QTest::newRow("variation selector first") << u"\uFE0F=1"_s << u"\"'\uFE0F=1\""_s;
        QTest::newRow("combining grapheme joiner first") << u"\u034F=1"_s << u"\"'\u034F=1\""_s;
        QTest::newRow("control character first") << u"\u0001=1"_s << u"\"'\u0001=1\""_s;
        QTest::newRow("lone surrogate first") << u"\xD800=1"_s << u"\"'\xD800=1\""_s;
        QTest::newRow("small equals") << u"\uFE66SUM(A1)"_s << u"\"'\uFE66SUM(A1)\""_s;
        QTest::newRow("small plus") << u"\uFE621"_s << u"\"'\uFE621\""_s;
        QTest::newRow("small hyphen-minus") << u"\uFE631"_s << u"\"'\uFE631\""_s;
        QTest::newRow("small at") << u"\uFE6BSUM(1)"_s << u"\"'\uFE6BSUM(1)\""_s;
        // U+2212 has no compatibility mapping to the ASCII hyphen, so it must be recognised in its
        // own right.
        QTest::newRow("minus sign") << u"\u22121+1"_s << u"\"'\u22121+1\""_s;
        QTest::newRow("minus sign before an amount") << u"\u22121,500"_s << u"\"'\u22121,500\""_s;
        QTest::newRow("superscript plus") << u"\u207A1"_s << u"\"'\u207A1\""_s;
        QTest::newRow("subscript equals") << u"\u208C1"_s << u"\"'\u208C1\""_s;
        QTest::newRow("filler then minus sign") << u"\u3164\u22121"_s << u"\"'\u3164\u22121\""_s;
        QTest::newRow("en dash is no sign") << u"\u2013 메모"_s << u"\u2013 메모"_s;
        QTest::newRow("filler before a word") << u"\u3164하늘동"_s << u"\u3164하늘동"_s;
        QTest::newRow("tag before a word") << u"\U000E0041하늘동"_s << u"\U000E0041하늘동"_s;
        // Leading blanks are passed over for the number test too, and they stay in the output.
        QTest::newRow("blank-led negative amount stays a number") << u" -1,500"_s << u"\" -1,500\""_s;
        QTest::newRow("zero-width-led number") << u"\u200B+82"_s << u"\u200B+82"_s;
        QTest::newRow("blanks before a word") << u"\u3000하늘동"_s << u"\u3000하늘동"_s;
        QTest::newRow("blanks only") << u" \u3000"_s << u" \u3000"_s;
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
        // The mark comes once, before the captions. The last line also ends in CR LF, and the null
        // field leaves nothing after its comma.
        QCOMPARE(doc, QByteArray("\xEF\xBB\xBF") + u"출발지,금액\r\n가람동,\"1,000\"\r\na,\r\n"_s.toUtf8());
        // With no rows the caption line is still written.
        QCOMPARE(CsvDocument({u"x"_s}, {}), QByteArray("\xEF\xBB\xBFx\r\n"));
    }

    // The clipboard gets the same guard: a pasted formula would run just the same.
    void tabSeparated_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << u"하늘동"_s << u"하늘동"_s;
        QTest::newRow("amount") << u"1,000"_s << u"1,000"_s;
        QTest::newRow("negative amount") << u"-1,500"_s << u"-1,500"_s;
        // Unlike in CSV, the apostrophe alone brings no quotes here; a tab, line break or quote in
        // the text does.
        QTest::newRow("formula") << u"=1+2"_s << u"'=1+2"_s;
        QTest::newRow("link") << u"=HYPERLINK(\"http://x\")"_s << u"\"'=HYPERLINK(\"\"http://x\"\")\""_s;
        QTest::newRow("ideographic space first") << u"\u3000@SUM(1)"_s << u"'\u3000@SUM(1)"_s;
        QTest::newRow("zero-width space first") << u"\u200B-2+3"_s << u"'\u200B-2+3"_s;
        QTest::newRow("full-width equals") << u"\uFF1D1"_s << u"'\uFF1D1"_s;
        QTest::newRow("minus sign") << u"\u2212HYPERLINK(1)"_s << u"'\u2212HYPERLINK(1)"_s;
        QTest::newRow("tag characters first") << u"\U000E0041=1"_s << u"'\U000E0041=1"_s;
        QTest::newRow("tab first") << u"\t=1"_s << u"\"'\t=1\""_s;
        QTest::newRow("tab inside") << u"a\tb"_s << u"\"a\tb\""_s;
        QTest::newRow("line break") << u"줄\n바꿈"_s << u"\"줄\n바꿈\""_s;
        QTest::newRow("quote") << u"\"q\""_s << u"\"\"\"q\"\"\""_s;
    }
    void tabSeparated()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        // The neighbours on both sides show that the field keeps to its own cell: a tab b gives 가,
        // "a tab b" in quotes, then 끝.
        QCOMPARE(TabSeparatedRows({{u"가"_s, text, u"끝"_s}}), u"가\t"_s + field + u"\t끝\n"_s);
    }

    void tabSeparatedRows()
    {
        // Rows end in a bare line feed, and an empty last field still keeps the tab before it.
        QCOMPARE(TabSeparatedRows({{u"가"_s, u"1,000"_s}, {u"a"_s, QString()}}), u"가\t1,000\na\t\n"_s);
        QCOMPARE(TabSeparatedRows({}), QString());
    }
};

// Starts a QCoreApplication without a GUI, so what is tested here must not need widgets or the
// clipboard.
QTEST_GUILESS_MAIN(TestTableText)
#include "tst_tabletext.moc"
