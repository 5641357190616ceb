/*
 * Reads and writes the client's settings through a store opened afresh for each access.
 * OpenSettings builds the store object and enters its group, and the typed readers at the end sit
 * on SettingValue. Writers raise a shared counter, which a caching reader compares with the value
 * it saw last to know when to read again.
 */
#include "base/Settings.h"

#include "base/Message.h"
#include "base/PrivateSettings.h"

#include <algorithm>
#include <atomic>

namespace keld {

namespace {
std::atomic<unsigned long long> g_generation{0};
} // namespace

std::unique_ptr<QSettings> OpenSettings()
{
    return OpenSettings(ProgramName());
}

std::unique_ptr<QSettings> OpenSettings(const QString& appName)
{
    std::unique_ptr<QSettings> settings = std::make_unique<PrivateSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("CKELDApp"), appName);
    settings->beginGroup(QStringLiteral("SETTING"));
    return settings;
}

QString SettingsPlace()
{
    const QString store = OpenSettings()->fileName();
#ifdef Q_OS_WIN
    // Qt names a registry store "\HKEY_CURRENT_USER\Software\…".
    if (store.startsWith(QLatin1Char('\\')))
        return store.mid(1) + QStringLiteral("\\SETTING");
#endif
    return store + QStringLiteral(" [SETTING]");
}

QVariant SettingValue(const QString& key, const QVariant& defaultValue)
{
    return OpenSettings()->value(key, defaultValue);
}

void SetSettingValue(const QString& key, const QVariant& value)
{
    OpenSettings()->setValue(key, value);
    // The temporary store was destroyed, and so synced, at the end of the statement above.
    // Counting only now means that a reader who sees the new number finds the new value.
    ++g_generation;
}

void RemoveSetting(const QString& key)
{
    OpenSettings()->remove(key);
    ++g_generation;
}

unsigned long long SettingsGeneration()
{
    return g_generation;
}

void NoteSettingsChanged()
{
    ++g_generation;
}

bool SyncClockEnabled()
{
    // A stored text counts as false when it is empty, "0" or "false", and as true otherwise.
    return SettingValue(QString::fromLatin1(kSyncClockKey), true).toBool();
}

int OrderRefreshSeconds()
{
    bool ok = false;
    const int seconds =
        SettingValue(QString::fromLatin1(kOrderRefreshSecondsKey), kDefaultOrderRefreshSeconds)
            .toString()
            .trimmed()
            .toInt(&ok);
    if (!ok)
        return kDefaultOrderRefreshSeconds;
    // "-5" gives 0 and "100000" gives 86400, while "abc" or "1.5" has already returned 30 above.
    return std::clamp(seconds, 0, kMaxOrderRefreshSeconds);
}

} // namespace keld
