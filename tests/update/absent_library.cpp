// The library the stand-in that cannot load its library needs; it is never put beside it.
#ifdef _WIN32
#define KELD_EXPORT __declspec(dllexport)
#else
#define KELD_EXPORT __attribute__((visibility("default")))
#endif

KELD_EXPORT int keld_absent_library_function();
int keld_absent_library_function()
{
    return 0;
}
