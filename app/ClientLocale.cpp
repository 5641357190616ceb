#include "app/ClientLocale.h"

#include "base/Settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace keld {

namespace {

// Texts of Qt's file dialog that its Korean translation (Qt 6.4) lacks: the type column of a
// folder. Everything else comes from Qt's own file.
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const std::pair<const char*, const char16_t*> texts[]{{"Folder", u"폴더"},
                                                                     {"Shortcut", u"바로 가기"},
                                                                     {"Drive", u"드라이브"},
                                                                     {"Unknown", u"알 수 없음"}};
        for (const auto& [english, korean] : texts)
            if (qstrcmp(source, english) == 0)
                return QString::fromUtf16(korean);
        return {};
    }
};

} // namespace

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
        if (translator->load(locale, u"qtbase"_s, u"_"_s, folder)) {
            if (locale.language() == QLocale::Korean)
                QCoreApplication::installTranslator(new MissingQtTexts(&app));
            return QCoreApplication::installTranslator(translator);
        }
    }
    delete translator;
    return false;
}

} // namespace keld
