/*
 * Formats numbers and phone numbers for display and parses typed numbers back. The two parsers
 * share cleanNumberText, which reports a leading minus separately, and they apply that sign at the
 * end. Text without a number gives 0 instead of an error.
 */
#include "db/Format.h"

#include <charconv>
#include <climits>

namespace keld {

namespace {

// True for an empty string too, so a phone text made of separators alone comes back empty.
bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The common first steps of TextToInt and TextToDouble: note a leading minus, drop ",", "-" and ")",
// trim white space.
QString cleanNumberText(const QString& text, bool& negative)
{
    negative = !text.isEmpty() && text.front() == u'-';
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != u',' && c != u'-' && c != u')')
            s.append(c);
    return s.trimmed();
}

} // namespace

QString FormatPhone(const QString& text)
{
    QString d;
    d.reserve(text.size());
    for (QChar c : text)
        if (c != u'(' && c != u')' && c != u'-' && c != u',')
            d.append(c);
    // Anything other than digits, such as a letter or a blank, returns the text exactly as typed,
    // separators included.
    if (!allDigits(d))
        return text;
    const qsizetype n = d.size();
    if (n >= 12 || n <= 4)
        return d;
    // Five to eight digits have no area code: 5551234 becomes 555-1234.
    if (n <= 8)
        return d.left(n - 4) + u'-' + d.right(4);
    qsizetype area = 3;
    if (d.startsWith(u"02"))
        area = 2;
    else if (d.startsWith(u"0505"))
        area = 4;
    // The middle group takes what is left between the area code and the last four digits:
    // 0212345678 becomes 02-1234-5678.
    return d.left(area) + u'-' + d.mid(area, n - 4 - area) + u'-' + d.right(4);
}

QString FormatThousands(int value)
{
    QString s = QString::number(value);
    const bool negative = value < 0;
    if (negative)
        s.remove(0, 1);
    const qsizetype n = s.size();
    // Commas go in from the right, so the positions still to come do not shift: 1234567 becomes
    // 1234,567 and then 1,234,567.
    for (qsizetype i = 1; i <= (n - 1) / 3; ++i)
        s.insert(n - 3 * i, u',');
    if (negative)
        s.prepend(u'-');
    return s;
}

QString IntToText(int value)
{
    return QString::number(value);
}

int TextToInt(const QString& text)
{
    bool negative = false;
    const QString s = cleanNumberText(text, negative);
    qsizetype i = 0;
    bool minus = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        minus = s[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        value = value * 10 + (s[i].unicode() - u'0');
        // Capping at each digit keeps value from overflowing however long the text is.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (minus)
        value = -value;
    const int clamped = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return negative ? -clamped : clamped;
}

double TextToDouble(const QString& text)
{
    bool negative = false;
    QString s = cleanNumberText(text, negative);
    // std::from_chars does not accept a leading plus, so it is removed first.
    if (s.startsWith(u'+'))
        s.remove(0, 1);
    const QByteArray bytes = s.toLatin1();
    double value = 0.0;
    std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    return negative ? -value : value;
}

} // namespace keld
