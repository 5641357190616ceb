#pragma once
// The client speaks Korean, also in Qt's own dialogs (standard buttons, file dialogs, date pickers),
// unless the "KoreanLocale" setting is off; then it follows the system's locale.
#include <QLocale>

class QCoreApplication;

namespace keld {

inline constexpr auto kKoreanLocaleKey = "KoreanLocale";

QLocale ClientLocale();

// Makes ClientLocale() the default locale and installs Qt's own translations for it. False when Qt
// has none for it: Qt's texts then stay English.
bool InstallClientLocale(QCoreApplication& app);

} // namespace keld
