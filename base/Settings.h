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
// The same of the client program named appName, as another program (the updater) opens it.
std::unique_ptr<QSettings> OpenSettings(const QString& appName);

// Where the settings are, as an operator finds them: the registry key on Windows
// ("HKEY_CURRENT_USER\Software\CKELDApp\KELD\SETTING"), else the file and its section.
QString SettingsPlace();

QVariant SettingValue(const QString& key, const QVariant& defaultValue = {});
void SetSettingValue(const QString& key, const QVariant& value);
void RemoveSetting(const QString& key);
// Counts the changes made through the two functions above, for readers that keep what they read.
unsigned long long SettingsGeneration();
// Counts a change of the store made another way (the store moved to another folder), so that
// readers that keep what they read read it again.
void NoteSettingsChanged();

// Clock synchronisation at start (on by default; the demo turns it off).
inline constexpr auto kSyncClockKey = "SyncClock";
bool SyncClockEnabled();

// How often today's order list refreshes itself, in seconds; 0 switches the live board off.
inline constexpr auto kOrderRefreshSecondsKey = "ORDER_REFRESH_SECONDS";
inline constexpr int kDefaultOrderRefreshSeconds = 30;
inline constexpr int kMaxOrderRefreshSeconds = 86400;
// The setting as a period: a value that is not a whole number gives the default, a negative one 0,
// one beyond a day a day.
int OrderRefreshSeconds();

} // namespace keld
