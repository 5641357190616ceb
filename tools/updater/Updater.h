#pragma once
// The steps of the updater.
#include <QString>
#include <functional>
#include <optional>

namespace keld::updater {

using Log = std::function<void(const QString&)>;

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
// "<program>.old", and starts the new program. On a failed start the old program is put back.
bool ReplaceAndStart(const QString& newFile, const QString& program, const Log& log);

// The whole run: "zrup.ini" in folder names the new file. Returns the process exit code.
int Run(const QString& folder, const Log& log, int waitMs);

} // namespace keld::updater
