/*
 * Turns shown texts into CSV or clipboard text. Both writers pass each field through the same
 * formula test and the same quoting helpers, differing in the separator and in when they quote.
 * The apostrophe goes in before the quotes are put round the field, so it ends up inside them.
 */
#include "grid/TableText.h"

#include <QRegularExpression>

namespace keld {

namespace {

// Commas may stand anywhere after the first digit; "-1+2" fails, so it counts as a formula.
bool isPlainNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9][0-9,]*(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// What a spreadsheet passes over before it looks for a formula: blanks of every kind and the
// invisible format characters (zero-width space and joiners, word joiner, byte-order mark).
bool isBlank(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Format;
}

bool startsLikeFormula(const QString& text)
{
    // Must come before the blank skip, which would pass over a leading tab and let "\tabc" through
    // unguarded.
    if (text.startsWith(u'\t') || text.startsWith(u'\r'))
        return true;
    qsizetype first = 0;
    while (first < text.size() && isBlank(text[first]))
        ++first;
    if (first == text.size())
        return false;
    switch (text[first].unicode()) {
    case u'=':
    case u'@':
    case u'\uFF1D': // full-width = + - @, which spreadsheets take for the plain ones
    case u'\uFF0B':
    case u'\uFF0D':
    case u'\uFF20':
        return true;
    case u'+':
    case u'-':
        // Judged from the sign onwards: "  -5" is tested as "-5" and stays as it is.
        return !isPlainNumber(text.sliced(first));
    default:
        return false;
    }
}

QString guarded(const QString& text)
{
    return startsLikeFormula(text) ? QLatin1Char('\'') + text : text;
}

QString quoted(const QString& text)
{
    // Works on a copy; a"b becomes "a""b".
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

bool needsQuotes(const QString& text, QChar separator)
{
    for (const QChar c : text)
        if (c == separator || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

} // namespace

QString CsvField(const QString& text)
{
    // Quoted even without a comma or line break: =1+1 is written as "'=1+1".
    if (startsLikeFormula(text))
        return quoted(QLatin1Char('\'') + text);
    return needsQuotes(text, u',') ? quoted(text) : text;
}

QByteArray CsvDocument(const QStringList& header, const std::vector<QStringList>& rows)
{
    QString text;
    const auto addLine = [&text](const QStringList& fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            text += CsvField(fields[i]);
        }
        text += QLatin1String("\r\n");
    };
    addLine(header);
    for (const QStringList& row : rows)
        addLine(row);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString TabSeparatedRows(const std::vector<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('\t');
            // Guarded first, so the quoting test sees the text that is really written.
            const QString field = guarded(row[i]);
            text += needsQuotes(field, u'\t') ? quoted(field) : field;
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace keld
