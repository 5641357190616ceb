#pragma once
// The per-user settings store: the registry on Windows, an INI file in the user's config folder
// elsewhere, under organisation "CKELDApp", application = the executable's base name, group "SETTING".
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

namespace keld {

// Opens the store with the group "SETTING" already entered. Once released, a settings file that
// holds a password is readable by its owner only.
std::unique_ptr<QSettings> OpenSettings();

QVariant SettingValue(const QString& key, const QVariant& defaultValue = {});
void SetSettingValue(const QString& key, const QVariant& value);
void RemoveSetting(const QString& key);

// Clock synchronisation at start (on by default; the demo turns it off).
inline constexpr auto kSyncClockKey = "SyncClock";
bool SyncClockEnabled();

} // namespace keld
