#pragma once
// What the updater does to program files and processes, where the systems differ.
#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <memory>
#include <optional>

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

// Whether path names a file of its own: not a folder, not a link (on Windows no reparse point).
bool IsPlainFile(const QString& path);
// Whether the folder of `path` is reached without a link on the way.
bool FolderWithoutLinks(const QString& path);

// The bytes of a plain file with no other name (no hard link to it elsewhere), read through one
// handle that follows no link and is asked before anything is read.
struct PlainFile
{
    enum class Status
    {
        Read,
        NotPlain,   // a folder, a link, a file with another name, or not there
        Unreadable, // larger than allowed, or a read failed
    } status = Status::Unreadable;
    QByteArray bytes;
};
PlainFile ReadPlainFile(const QString& path, qint64 maxSize);

// A file that the updater alone writes, made new beside the program. On Windows it is held open so
// that others may read it but neither write, rename nor remove it, and it takes the program's place
// through that handle; on Linux it is made with the owner's rights only and renamed. Removed when
// it goes unless it took the program's place.
class PrivateFile
{
public:
    virtual ~PrivateFile() = default;
    // In the folder of `program`, named after it; nothing when no such file can be made.
    static std::unique_ptr<PrivateFile> Create(const QString& program);
    virtual QString path() const = 0;
    // Writes all of bytes to the disk, with permissions (Linux) once written.
    virtual bool Write(QByteArrayView bytes, QFileDevice::Permissions permissions) = 0;
    // Takes the place of `program` in one step (as MoveOver), and lets go of it: a file open for
    // writing cannot be run.
    virtual bool TakePlaceOf(const QString& program) = 0;

protected:
    // The file at path, made only when no file has that name yet; taken says that one had it.
    static std::unique_ptr<PrivateFile> CreateAt(const QString& path, bool& taken);
};

// A program the updater started.
class StartedProgram
{
public:
    virtual ~StartedProgram() = default;
    virtual bool Running() = 0;
    // Ends it and waits (a few seconds at most) until it has ended.
    virtual void End() = 0;
};

// Starts program from its own folder without a command line. Quietly: on Windows without the
// system's error boxes (a library that cannot be loaded, a crash), so that such a program ends at
// once instead of waiting for a click. Nothing when it cannot be started.
std::unique_ptr<StartedProgram> StartProgram(const QString& program, bool quietly);

} // namespace keld::updater
