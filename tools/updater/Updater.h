#pragma once
// The steps of the updater.
#include <QString>
#include <functional>
#include <optional>

namespace keld::updater {

using Log = std::function<void(const QString&)>;

// Where a run reports: log gets every step, tell the one message for the clerk when it stops.
struct Report
{
    Log log;
    Log tell;
};

// The clerk's messages. Each says whether the old version is still there and what to do.
namespace msg {
QString NothingToUpdate();
QString ProgramStillRunning();
QString NotVerified();
QString NotReplaced();
QString NewVersionDidNotStart();
QString OldVersionKeptAs(const QString& backup);
} // namespace msg

// The client program the new file replaces: the one file beside it whose name is the new file's
// name and one character more (KEL → KELD, Client.ex → Client.exe). Nothing when there is none or
// more than one.
std::optional<QString> FindProgram(const QString& newFile);

// Waits until no process runs the program; false after timeoutMs.
bool WaitForExit(const QString& program, int timeoutMs);

// Checks the new program file against the signature kept beside it: the key of the client's
// settings and the program kind (2223).
bool CheckSignature(const QString& newFile, const QString& publicKey, const Log& log);

// Moves the new file into the program's place in one step, keeping the old program as
// "<program>.old" until the new one has started; the backup is removed after a good start. When a
// step fails the old program stays (or is put back) under its name and nothing of the update is
// left beside it. The old program is not started again: it would only ask for the same update.
bool ReplaceAndStart(const QString& newFile, const QString& program, const Report& report);

// Removes the new file and its signature: what the client left for an update that stopped.
void Discard(const QString& newFile);

// The whole run: "zrup.ini" in folder names the new file. Returns the process exit code.
int Run(const QString& folder, const Report& report, int waitMs);

} // namespace keld::updater
