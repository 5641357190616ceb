#pragma once
// The version query at start: the current program version, the server's time and the version the
// updater must carry, in one call of "xf_VersionGet".
#include "base/Message.h"

#include <QString>
#include <future>
#include <vector>

namespace keld {

class IClock;

// The running program's version number (106 for 1.0.6), from the project's version. Defined in
// OwnVersion.cpp, the one file that knows it: a program that defines it itself (the next version
// the update tests serve) links without that file.
extern const int kOwnVersion;
inline constexpr auto kProductCode = "KELD";

struct VersionInfo
{
    int version = 0;        // 0 until received
    QString updaterVersion; // at most 63 characters
    bool serverTimeReceived = false;
    double serverTime = 0.0; // days from 1900-01-01
    // The PC lacks its database set-up (no server named, no such driver), and the clerk was told
    // what is missing: the exit needs no box of its own.
    bool setupMissing = false;
};

// Runs the query. When clock is given and a server time arrived, sets the local clock to it (the
// result of setting is ignored). Returns the version received, or 0.
VersionInfo QueryVersion(IClock* clock);

// The same query on a worker thread, so that start-up can build its window meanwhile. Its boxes
// (the database's diagnostics) are held and shown by Result(), on the thread that asks for it.
class VersionCheck
{
public:
    explicit VersionCheck(IClock* clock);
    ~VersionCheck();
    VersionCheck(const VersionCheck&) = delete;
    VersionCheck& operator=(const VersionCheck&) = delete;

    // Waits for the answer and shows the held boxes. Only once.
    VersionInfo Result();

private:
    std::future<std::pair<VersionInfo, std::vector<Message>>> m_answer;
};

enum class StartBranch
{
    Exit,
    Update,
    MainWindow
};
StartBranch ChooseStartBranch(int version);

// "Ver 1. 06" for 106.
QString VersionLabel(int version);

} // namespace keld
