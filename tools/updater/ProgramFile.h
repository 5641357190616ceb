#pragma once
// What the updater does to program files and processes, where the systems differ.
#include <QString>

namespace keld::updater {

// Whether a process runs the program file at `program` (an absolute, canonical path).
bool ProgramRunning(const QString& program);

// Whether `program` may be replaced now: on Windows, no other program holds it open without
// letting others delete it (a virus scanner, a backup). Asked before anything is changed, as the
// backup would be held the same way.
bool CanReplace(const QString& program);

// Keeps a copy of `program` as `backup` (a hard link where the file system allows one).
bool KeepBackup(const QString& program, const QString& backup);

// Puts `from` in the place of `to` in one step: afterwards `to` is either the old file or the new
// one, never a part of either.
bool MoveOver(const QString& from, const QString& to);

} // namespace keld::updater
