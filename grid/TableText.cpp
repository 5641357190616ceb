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

constexpr bool isHangulSyllable(char32_t c)
{
    return c >= 0xAC00 && c <= 0xD7A3;
}

QString compatibilityForm(char32_t c)
{
    return QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC);
}

// The Hangul fillers (choseong and jungseong) and their compatibility forms: letters that show
// as nothing.
bool isHangulFiller(char32_t c)
{
    if (c == 0x115F || c == 0x1160)
        return true;
    if (isHangulSyllable(c) || QChar::script(c) != QChar::Script_Hangul ||
        QChar::category(c) != QChar::Letter_Other)
        return false;
    const QString form = compatibilityForm(c);
    return form == QStringView(u"\u115F") || form == QStringView(u"\u1160");
}

// What a spreadsheet passes over, or what shows as nothing, before the first character that counts:
// blanks of every kind, controls and format characters (zero-width space and joiners, word joiner,
// byte-order mark, the tag characters), code points with no character assigned, lone surrogates,
// marks with nothing before them to mark (variation selectors, the combining grapheme joiner), and
// the Hangul fillers.
bool isBlank(char32_t c)
{
    if (QChar::isSpace(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return isHangulFiller(c);
    }
}

// A sign that a spreadsheet takes for "=", "+", "-" or "@": any character whose compatibility form
// is one of them or the minus sign (full-width, small, superscript and subscript forms, U+2212).
bool isFormulaSign(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Symbol_Math:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Other:
        break;
    default:
        return false;
    }
    const QString form = compatibilityForm(c);
    return form.size() == 1 && QStringView(u"=+-@\u2212").contains(form[0]);
}

bool startsLikeFormula(const QString& text)
{
    if (text.startsWith(u'\t') || text.startsWith(u'\r'))
        return true;
    // By code point: the tag characters lie outside the Basic Multilingual Plane.
    qsizetype first = 0;
    char32_t c = 0;
    while (first < text.size()) {
        const QChar unit = text[first];
        const bool pair =
            unit.isHighSurrogate() && first + 1 < text.size() && text[first + 1].isLowSurrogate();
        c = pair ? QChar::surrogateToUcs4(unit, text[first + 1]) : unit.unicode();
        if (!isBlank(c))
            break;
        first += pair ? 2 : 1;
    }
    if (first == text.size())
        return false;
    switch (c) {
    case u'=':
    case u'@':
        return true;
    case u'+':
    case u'-':
        return !isPlainNumber(text.sliced(first));
    default:
        return c >= 0x80 && isFormulaSign(c);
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
