#include "app/ClientLocale.h"

#include "base/Settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace keld {

QLocale ClientLocale()
{
    if (SettingValue(QString::fromLatin1(kKoreanLocaleKey), true).toBool())
        return QLocale(QLocale::Korean, QLocale::SouthKorea);
    return QLocale::system();
}

bool InstallClientLocale(QCoreApplication& app)
{
    const QLocale locale = ClientLocale();
    QLocale::setDefault(locale);
    // Qt's own folder (Debian: qt6-translations-l10n), or a "translations" folder beside the
    // program where a deployment puts them.
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QCoreApplication::applicationDirPath() + u"/translations"_s};
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders) {
        if (translator->load(locale, u"qtbase"_s, u"_"_s, folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

} // namespace keld
