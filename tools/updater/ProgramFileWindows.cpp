/*
 * Does the updater's work on files and processes with the Windows API. A new program is written,
 * flushed and renamed over the old one through a single handle, opened in CreateAt and held until
 * the file is in place or removed, so nobody can swap it in between. Reading likewise checks and
 * reads through one handle. A started program is followed by its process handle, which the object
 * owns.
 */
#include "ProgramFile.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace keld::updater {

namespace {

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Either bit rules a file out as plain; links and junctions carry the second.
constexpr DWORD kLinkOrFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// Owns the handle until the file is placed. It shares reading only, so while it is open others can
// neither write, rename nor delete the file.
class WindowsPrivateFile final : public PrivateFile
{
public:
    WindowsPrivateFile(HANDLE file, QString path) : m_file(file), m_path(std::move(path)) {}
    ~WindowsPrivateFile() override
    {
        if (m_placed)
            return;
        // Marks the file for deletion through the handle, which needs the DELETE right asked for
        // in CreateAt; the file goes when the handle closes.
        FILE_DISPOSITION_INFO remove{};
        remove.DeleteFile = TRUE;
        SetFileInformationByHandle(m_file, FileDispositionInfo, &remove, sizeof remove);
        CloseHandle(m_file);
    }
    QString path() const override { return m_path; }
    bool Write(QByteArrayView bytes, QFileDevice::Permissions) override
    {
        const char* at = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            DWORD written = 0;
            // WriteFile counts in 32 bits while left has 64, so at most 1 MiB goes at a time: 2.5
            // MiB takes three writes, the last of half a MiB.
            const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 20));
            if (!WriteFile(m_file, at, chunk, &written, nullptr) || written == 0)
                return false;
            at += written;
            left -= written;
        }
        // Brings the content to the disk before TakePlaceOf can make this file the program.
        return FlushFileBuffers(m_file);
    }
    bool TakePlaceOf(const QString& program) override
    {
        // Renamed through the handle that keeps everyone else from changing it.
        const std::wstring target = native(program);
        // The length is counted in bytes, not characters: a path of 20 characters gives 40.
        const DWORD nameBytes = DWORD(target.size() * sizeof(wchar_t));
        // The struct ends in a name array of one character, and the path runs on past it into the
        // extra bytes. The vector starts as zeros, so the name is also followed by a terminator.
        std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = TRUE;
        info->RootDirectory = nullptr;
        info->FileNameLength = nameBytes;
        std::memcpy(info->FileName, target.data(), nameBytes);
        // On failure the handle stays open and m_placed false, so the destructor still removes the
        // file.
        m_placed = SetFileInformationByHandle(m_file, FileRenameInfo, info, DWORD(buffer.size()));
        if (m_placed)
            CloseHandle(m_file); // a file open for writing cannot be run
        return m_placed;
    }

private:
    HANDLE m_file;
    QString m_path;
    bool m_placed = false;
};

// The open handle keeps the process object alive after its end, so Running cannot mistake a later
// process with the same id for this one.
class WindowsStartedProgram final : public StartedProgram
{
public:
    explicit WindowsStartedProgram(HANDLE process) : m_process(process) {}
    ~WindowsStartedProgram() override { CloseHandle(m_process); }
    // A process handle is signalled once the process ends; a wait of 0 ms that times out means it
    // still runs.
    bool Running() override { return WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    void End() override
    {
        TerminateProcess(m_process, 1);
        // TerminateProcess only starts the end and returns, hence the wait, of 5 seconds at most.
        WaitForSingleObject(m_process, 5000);
    }

private:
    HANDLE m_process;
};

} // namespace

bool ProgramRunning(const QString& program)
{
    const QString wanted = QDir::toNativeSeparators(program);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // Without a list of processes the answer is false, the same as for a program that is not
    // running.
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool running = false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !running;
         more = Process32NextW(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        // A process that may not be opened is passed over and so counts as not running the
        // program.
        if (!process)
            continue;
        wchar_t image[MAX_PATH * 4];
        // Goes in as the room in characters, 1040, and comes back as the length of the path
        // without its terminator. A longer path makes the query fail, and that process does not
        // match.
        DWORD size = DWORD(std::size(image));
        if (QueryFullProcessImageNameW(process, 0, image, &size))
            running = QString::fromWCharArray(image, int(size)).compare(wanted, Qt::CaseInsensitive) == 0;
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return running;
}

bool CanReplace(const QString& program)
{
    // Asks for the right to delete while sharing everything, so another handle that does not share
    // deletion makes this fail. The file is only opened and closed, not changed; a missing file or
    // missing rights give false as well.
    HANDLE file =
        CreateFileW(native(program).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool KeepBackup(const QString& program, const QString& backup)
{
    // Neither call overwrites an existing backup: the link fails when the name is taken, and TRUE
    // makes the copy do the same.
    return CreateHardLinkW(native(backup).c_str(), native(program).c_str(), nullptr) ||
           CopyFileW(native(program).c_str(), native(backup).c_str(), TRUE);
}

bool MoveOver(const QString& from, const QString& to)
{
    // Copying is not allowed by these flags, so a move to another volume fails instead of turning
    // into a copy that could stop halfway. The call returns only once the move is on the disk.
    return MoveFileExW(native(from).c_str(), native(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool IsPlainFile(const QString& path)
{
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & kLinkOrFolder);
}

bool FolderWithoutLinks(const QString& path)
{
    const DWORD attributes = GetFileAttributesW(native(QFileInfo(path).absolutePath()).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

PlainFile ReadPlainFile(const QString& path, qint64 maxSize)
{
    PlainFile out;
    // Sharing only reading keeps the file from being written or removed while it is open here. The
    // reparse flag opens a link itself instead of its target, so the attributes asked below are
    // the link's own.
    HANDLE file = CreateFileW(native(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        out.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                         ? PlainFile::Status::NotPlain
                         : PlainFile::Status::Unreadable;
        return out;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & kLinkOrFolder) ||
        info.nNumberOfLinks != 1) {
        CloseHandle(file);
        out.status = PlainFile::Status::NotPlain;
        return out;
    }
    if (GetFileSizeEx(file, &size) && size.QuadPart <= maxSize) {
        // The size cannot change under this handle, so one allocation is enough. An empty file
        // skips the loop and still counts as read, since 0 of 0 bytes were got.
        out.bytes = QByteArray(qsizetype(size.QuadPart), Qt::Uninitialized);
        qsizetype got = 0;
        DWORD n = 0;
        while (got < out.bytes.size() &&
               ReadFile(file, out.bytes.data() + got,
                        DWORD(std::min<qsizetype>(out.bytes.size() - got, 1 << 20)), &n, nullptr) &&
               n > 0)
            got += n;
        if (got == out.bytes.size())
            out.status = PlainFile::Status::Read;
    }
    CloseHandle(file);
    if (out.status != PlainFile::Status::Read)
        out.bytes.clear();
    return out;
}

std::unique_ptr<PrivateFile> PrivateFile::CreateAt(const QString& path, bool& taken)
{
    // DELETE is asked for along with writing because both the rename and the removal go through
    // this handle. CREATE_NEW fails on an existing name instead of opening that file.
    HANDLE file = CreateFileW(native(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    taken = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<WindowsPrivateFile>(file, path);
}

std::unique_ptr<StartedProgram> StartProgram(const QString& program, bool quietly)
{
    std::wstring application = native(program);
    // Quoted so that a path with spaces stays one argument. CreateProcessW may write into this
    // string, which is why it is not const and is passed by data().
    std::wstring commandLine = L"\"" + application + L"\"";
    const std::wstring folder = native(QFileInfo(program).absolutePath());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The new process takes this one's error mode, unless told to take the default.
    const UINT mode = SetErrorMode(quietly ? SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX : 0);
    const BOOL started =
        CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       quietly ? 0 : CREATE_DEFAULT_ERROR_MODE, nullptr, folder.c_str(), &startup, &process);
    SetErrorMode(mode);
    if (!started)
        return nullptr;
    // Both handles belong to the caller; the thread's is not needed, and the process's passes to
    // the returned object, which closes it.
    CloseHandle(process.hThread);
    return std::make_unique<WindowsStartedProgram>(process.hProcess);
}

} // namespace keld::updater
