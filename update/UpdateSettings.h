#pragma once
// The update settings of the per-user store (group "SETTING"):
//   UPDATE_PORT           the update server's port                       8805
//   UPDATE_VERIFY         check the signature of every downloaded file   true
//   UPDATE_PUBLIC_KEY     the minisign public key (base64 line)          KELD_UPDATE_PUBLIC_KEY
//   UPDATE_CACHE_DIR      where "Zrrn.exe" and "zrup.ini" go             the user's cache folder
//   UPDATE_STALL_SECONDS  a download with no byte for this long fails    30
// The server's address is UPDATE_SERVER (CKELDApp::GetUpdateServer).
#include <QString>

namespace keld::update {

// The public half of the demo key in demo/update-key-DEMO-ONLY, the default of development builds.
// Production sets its own key. The build names the default key (KELD_UPDATE_PUBLIC_KEY).
inline constexpr auto kDemoPublicKey = "RWTMDJKzFrta/kkN7eUNwVeF8/833Llk5eNjzwfuSLfEQ5E8IUKbyt6T";

struct UpdateSettings
{
    quint16 port = 8805;
    bool verify = true;
    QString publicKey;
    QString cacheDir;
    int stallSeconds = 30;
};

// The settings of the running program.
UpdateSettings ReadUpdateSettings();
// The settings another program of this suite keeps under its own name (the updater reads the
// client's).
UpdateSettings ReadUpdateSettings(const QString& applicationName);

// The cache folder when UPDATE_CACHE_DIR is empty: QStandardPaths::CacheLocation.
QString DefaultCacheFolder();

} // namespace keld::update
