#pragma once
// The version query at start: the current program version, the server's time and the version the
// updater must carry, in one call of "xf_VersionGet".
#include <QString>

namespace keld {

class IClock;

inline constexpr int kOwnVersion = 106;
inline constexpr auto kProductCode = "KELD";

struct VersionInfo
{
    int version = 0;         // 0 until received
    QString updaterVersion;  // at most 63 characters
    bool serverTimeReceived = false;
    double serverTime = 0.0; // days from 1900-01-01
};

// Runs the query. When clock is given and a server time arrived, sets the local clock to it (the
// result of setting is ignored). Returns the version received, or 0.
VersionInfo QueryVersion(IClock* clock);

enum class StartBranch { Exit, Update, MainWindow };
StartBranch ChooseStartBranch(int version);

// "Ver 1. 06" for 106.
QString VersionLabel(int version);

} // namespace keld
