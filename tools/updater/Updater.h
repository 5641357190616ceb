#pragma once
// The steps of the updater.
#include <QByteArray>
#include <QString>
#include <functional>

namespace keld::updater {

using Log = std::function<void(const QString&)>;

// Where a run reports: log gets every step, tell the one message for the clerk when it stops.
struct Report
{
    Log log;
    Log tell;
};

// How long a run waits: for the client to end before anything is changed, and for the new
// program's sign that it came up (update/UpdateState.h) before the old one is put back.
struct Waits
{
    int exitMs = 60000;
    int comeUpMs = 60000;
};

// The clerk's messages. Each says whether the old version is still there and what to do.
namespace msg {
QString NothingToUpdate();
QString NotThisProgram();
QString ProgramStillRunning();
QString NotVerified();
QString NotReplaced();
QString NewVersionDidNotStart();
QString OldVersionKeptAs(const QString& backup);
} // namespace msg

// Whether newFile, as "zrup.ini" names it, is the new file of program, as the hand-off names it:
// the program's full path without its last character, in the program's own folder, both plain
// files (no folder, no link) reached without a link. Nothing else is ever read, written or removed.
bool IsNewFileOf(const QString& newFile, const QString& program, const Log& log);

// Waits until no process runs the program; false after timeoutMs.
bool WaitForExit(const QString& program, int timeoutMs);

// Whether the bytes are the program file of version: signed (unless checking is off) with the
// key for exactly kind 2223 and that version, and carrying no other version of its own.
// signature is the text kept beside the new file.
bool CheckProgram(const QByteArray& bytes, const QByteArray& signature, int version, bool verify,
                  const QString& publicKey, const Log& log);

// Puts the checked bytes in the program's place in one step, keeping the old program as
// "<program>.old", starts the new program and waits for its sign. Without the sign the new program
// is ended, the old one put back whole and started, and the version remembered as failed in the
// client's settings; the old program then tells the clerk. When a step before the move fails the
// old program stays. Nothing of the update is left beside the program either way.
bool ReplaceAndStart(const QByteArray& bytes, const QString& newFile, const QString& program, int version,
                     const Report& report, const Waits& waits);

// Removes the new file and its signature: what the client left for an update that stopped.
void Discard(const QString& newFile);

// The whole run: "zrup.ini" in folder names the new file, the hand-off the program and version.
// Returns the process exit code.
int Run(const QString& folder, const Report& report, const Waits& waits = {});

} // namespace keld::updater
