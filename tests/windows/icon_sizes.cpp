// Prints the icon of a Windows program as the shell reads it: the number of icons ExtractIconExW
// finds, then the sizes of the group named IDI_ICON1 (the one Qt gives the program's windows),
// e.g. "icons 1 sizes 16 32 48 256". Fails when there is no such group or the shell draws none.
//   icon_sizes.exe PROGRAM
#include <cstdio>
#include <windows.h>

#include <shellapi.h>

namespace {

#pragma pack(push, 2)
struct GroupEntry // one image of an icon group (GRPICONDIRENTRY)
{
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

} // namespace

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 2) {
        std::fputs("usage: icon_sizes PROGRAM\n", stderr);
        return 2;
    }
    const UINT icons = ExtractIconExW(argv[1], -1, nullptr, nullptr, 0);
    HICON large = nullptr;
    if (icons == 0 || ExtractIconExW(argv[1], 0, &large, nullptr, 1) != 1 || !large) {
        std::fprintf(stderr, "icon_sizes: the shell finds no icon in %ls\n", argv[1]);
        return 1;
    }
    DestroyIcon(large);
    HMODULE module =
        LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HRSRC group =
        module ? FindResourceW(module, L"IDI_ICON1", MAKEINTRESOURCEW(14)) : nullptr; // RT_GROUP_ICON
    const auto* data = group ? static_cast<const BYTE*>(LockResource(LoadResource(module, group))) : nullptr;
    if (!data) {
        std::fprintf(stderr, "icon_sizes: no icon group IDI_ICON1 in %ls\n", argv[1]);
        return 1;
    }
    const WORD count = reinterpret_cast<const WORD*>(data)[2];
    const auto* entries = reinterpret_cast<const GroupEntry*>(data + 3 * sizeof(WORD));
    std::printf("icons %u sizes", icons);
    for (WORD i = 0; i < count; ++i)
        std::printf(" %d", entries[i].width == 0 ? 256 : entries[i].width);
    std::printf("\n");
    FreeLibrary(module);
    LocalFree(argv);
    return 0;
}
