#include "res/Resources.h"

#include <QFontDatabase>
#include <QImage>
#include <QPixmapCache>
#include <future>
#include <map>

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

namespace {

constexpr int kIconSizes[]{16, 32, 48, 256};

QString picturePath(int id)
{
    return u":/keld/%1.png"_s.arg(id);
}

QString iconPath(int size)
{
    return u":/keld/icon128-%1.png"_s.arg(size);
}

using Images = std::map<QString, QImage>;

std::future<Images>& preparing()
{
    static std::future<Images> future;
    return future;
}

// Pictures read ahead by PrepareResources, taken over by the GUI thread on first use.
Images& prepared()
{
    static Images images;
    if (preparing().valid())
        images.merge(preparing().get());
    return images;
}

QImage takePrepared(const QString& path)
{
    Images& images = prepared();
    const auto it = images.find(path);
    if (it == images.end())
        return {};
    QImage image = std::move(it->second);
    images.erase(it);
    return image;
}

} // namespace

void PrepareResources()
{
    initResources();
    if (preparing().valid())
        return;
    preparing() = std::async(std::launch::async, [] {
        // The font list (the font configuration and its caches) is shared by all threads.
        QFontDatabase::families();
        Images images;
        // Decoded into the formats a pixmap keeps, so taking them over costs no conversion.
        auto read = [&images](const QString& path) {
            const QImage image(path);
            images.emplace(path,
                           image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                         : QImage::Format_RGB32));
        };
        for (int id : {kImageLogo, kImageMinimize, kImageMaximize, kImageClose, kBitmapLogin, kBitmapLoginUp,
                       kBitmapLoginDown})
            read(picturePath(id));
        for (int size : kIconSizes)
            read(iconPath(size));
        return images;
    });
}

void FinishPreparingResources()
{
    prepared();
}

QPixmap ResourcePixmap(int id)
{
    initResources();
    const QString path = picturePath(id);
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    QImage image = takePrepared(path);
    if (!image.isNull())
        pixmap = QPixmap::fromImage(std::move(image));
    else if (!pixmap.load(path))
        return {};
    QPixmapCache::insert(path, pixmap);
    return pixmap;
}

QIcon AppIcon()
{
    initResources();
    QIcon icon;
    for (int size : kIconSizes) {
        QImage image = takePrepared(iconPath(size));
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(std::move(image)));
        else
            icon.addFile(iconPath(size), QSize(size, size));
    }
    return icon;
}

} // namespace keld
