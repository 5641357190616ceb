#include "grid/TableText.h"

#include <QRegularExpression>

namespace keld {

namespace {

bool isPlainNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9][0-9,]*(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

bool startsLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    case u'+':
    case u'-':
        return !isPlainNumber(text);
    default:
        return false;
    }
}

QString quoted(const QString& text)
{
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
            text += needsQuotes(row[i], u'\t') ? quoted(row[i]) : row[i];
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace keld
