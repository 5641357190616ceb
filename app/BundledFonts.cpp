#include "app/BundledFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace keld {

int InstallBundledFonts(const QString& folder)
{
    // A handful of faces: more, or larger, files are not what the installer puts there.
    constexpr int kMaxFiles = 16;
    constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    const QDir dir(folder.isEmpty() ? QCoreApplication::applicationDirPath() + u"/fonts"_s : folder);
    int loaded = 0;
    const QFileInfoList files =
        dir.entryInfoList({u"*.ttf"_s, u"*.ttc"_s, u"*.otf"_s}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files.mid(0, kMaxFiles)) {
        if (file.size() <= kMaxFileSize && QFontDatabase::addApplicationFont(file.filePath()) >= 0)
            ++loaded;
    }
    return loaded;
}

} // namespace keld
