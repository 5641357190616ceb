/*
 * Reads the update settings from the per-user store and replaces missing or unusable values with
 * defaults. Both public readers pass an opened store to one shared function, so the same rules
 * apply to the program's own settings and to another's.
 */
#include "update/UpdateSettings.h"

#include "base/Message.h"
#include "base/Settings.h"

#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace keld::update {

namespace {
UpdateSettings read(QSettings& s)
{
    UpdateSettings out;
    bool ok = false;
    const int port = s.value(u"UPDATE_PORT"_s, 8805).toInt(&ok);
    // Text that is no number, or a port outside 1 to 65535, such as 70000, falls back to 8805.
    out.port = ok && port > 0 && port < 65536 ? quint16(port) : quint16(8805);
    out.verify = s.value(u"UPDATE_VERIFY"_s, true).toBool();
    // The build names the default key: the demo key in development builds, none or the production
    // key in a package for shops.
    out.publicKey = s.value(u"UPDATE_PUBLIC_KEY"_s, QStringLiteral(KELD_UPDATE_PUBLIC_KEY)).toString();
    out.cacheDir = s.value(u"UPDATE_CACHE_DIR"_s).toString();
    // A stored but empty value counts as not set.
    if (out.cacheDir.isEmpty())
        out.cacheDir = DefaultCacheFolder();
    const int stall = s.value(u"UPDATE_STALL_SECONDS"_s, 30).toInt(&ok);
    out.stallSeconds = ok && stall > 0 ? stall : 30;
    return out;
}
} // namespace

UpdateSettings ReadUpdateSettings()
{
    return read(*OpenSettings());
}

UpdateSettings ReadUpdateSettings(const QString& applicationName)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, u"CKELDApp"_s, applicationName);
    // read uses bare key names, so the group must be entered first.
    s.beginGroup(u"SETTING"_s);
    return read(s);
}

QString DefaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

} // namespace keld::update
