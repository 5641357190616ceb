/*
 * Does the file and process work through Win32, turning Qt's forward slashes into backslashes
 * before a path is used or compared.
 */
#include "ProgramFile.h"

#include <QDir>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace keld::updater {

namespace {

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

bool ProgramRunning(const QString& program)
{
    const QString wanted = QDir::toNativeSeparators(program);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool running = false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is filled in.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !running;
         more = Process32NextW(snapshot, &entry)) {
        // The limited right is enough to ask for the image path and is granted for more processes
        // than the full one. A process that still refuses is passed over.
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        wchar_t image[MAX_PATH * 4];
        DWORD size = DWORD(std::size(image));
        // size goes in as the room in the buffer and comes back as the length of the path.
        if (QueryFullProcessImageNameW(process, 0, image, &size))
            running = QString::fromWCharArray(image, int(size)).compare(wanted, Qt::CaseInsensitive) == 0;
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return running;
}

bool CanReplace(const QString& program)
{
    // A trial open for DELETE, which fails while another handle does not share deletion. It shares
    // everything itself, so that ordinary readers and writers do not make it fail.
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
    // TRUE makes the copy fail on an existing backup, as the link does.
    return CreateHardLinkW(native(backup).c_str(), native(program).c_str(), nullptr) ||
           CopyFileW(native(program).c_str(), native(backup).c_str(), TRUE);
}

bool MoveOver(const QString& from, const QString& to)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    return MoveFileExW(native(from).c_str(), native(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

} // namespace keld::updater
