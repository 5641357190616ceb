#include "res/Resources.h"

#include <QPixmapCache>

using namespace Qt::StringLiterals;

// The resources live in a static library: their registration has to be pulled in by name.
static void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(keld);
        return true;
    }();
    Q_UNUSED(done);
}

namespace keld {

QPixmap ResourcePixmap(int id)
{
    initResources();
    const QString path = u":/keld/%1.png"_s.arg(id);
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        if (!pixmap.load(path))
            return {};
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

QIcon AppIcon()
{
    initResources();
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(u":/keld/icon128-%1.png"_s.arg(size), QSize(size, size));
    return icon;
}

} // namespace keld
