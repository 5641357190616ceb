// Holds a file open as a virus scanner or a backup program would: others may read it but neither
// delete nor replace it. Says "held" on standard output once it holds the file, and lets go after
// the given seconds or when it is ended.
//   hold_file.exe PATH SECONDS
// The path is read from the wide command line: in the ANSI code page a profile named in Hangul
// would not survive.
#include <cstdio>
#include <cwchar>
#include <windows.h>

#include <shellapi.h>

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) {
        std::fputs("usage: hold_file PATH SECONDS\n", stderr);
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open %ls (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    Sleep(DWORD(std::wcstol(argv[2], nullptr, 10)) * 1000);
    CloseHandle(file);
    LocalFree(argv);
    return 0;
}
