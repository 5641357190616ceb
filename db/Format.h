#pragma once
// Number and phone-number texts as the panes and report cells show them, and typed texts back
// into numbers.
#include <QString>

namespace keld {

QString FormatPhone(const QString& text);
QString FormatThousands(int value);
QString IntToText(int value);
int TextToInt(const QString& text);
double TextToDouble(const QString& text);

} // namespace keld
