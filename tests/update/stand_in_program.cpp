// A new program for the whole-update tests that is not the client, served signed as the next
// version and carrying that version of its own: one that cannot load a library it needs
// (KELD_STAND_IN_LIBRARY), one that crashes at once (KELD_STAND_IN_CRASH), one that exits at once
// with status 1 (KELD_STAND_IN_EXIT). KELD_STAND_IN_MARKER is what an attacker would swap in: it
// only leaves the file "RAN" beside itself, to show that it was started.
#include <cstdio>
#include <cstring>
#include <string>

#ifdef KELD_STAND_IN_LIBRARY
int keld_absent_library_function();
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
#if defined(KELD_STAND_IN_LIBRARY)
    return keld_absent_library_function();
#elif defined(KELD_STAND_IN_CRASH)
    __builtin_trap();
#elif defined(KELD_STAND_IN_EXIT)
    return 1;
#elif defined(KELD_STAND_IN_MARKER)
    std::string path = argv[0];
    const std::size_t slash = path.find_last_of("/\\");
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "RAN";
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs("the swapped-in program ran\n", f);
        std::fclose(f);
    }
    return 0;
#endif
}
