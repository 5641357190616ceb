# The cross-compiling emulator of a Windows build made on Linux: tests/windows/wine-run, configured
# with the folders of the DLLs the programs load (Qt's, libsodium's, the MinGW runtime's).
set(KELD_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "The Wine prefix the tests run in")

function(keld_windows_path out unix_path)
    string(REPLACE "/" "\\" _p "Z:${unix_path}")
    set(${out} "${_p}" PARENT_SCOPE)
endfunction()

set(_dirs)
get_filename_component(_qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
list(APPEND _dirs "${_qt_prefix}/bin")
if(SODIUM_PREFIX)
    list(APPEND _dirs "${SODIUM_PREFIX}/bin")
endif()
foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                    OUTPUT_VARIABLE _found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${_found}" AND EXISTS "${_found}")
        get_filename_component(_dir "${_found}" DIRECTORY)
        get_filename_component(_dir "${_dir}" REALPATH)
        list(APPEND _dirs "${_dir}")
    else()
        message(FATAL_ERROR "the MinGW runtime's ${_dll} was not found (${CMAKE_CXX_COMPILER} -print-file-name)")
    endif()
endforeach()
list(REMOVE_DUPLICATES _dirs)
set(_wine_dirs)
foreach(_dir IN LISTS _dirs)
    keld_windows_path(_w "${_dir}")
    list(APPEND _wine_dirs "${_w}")
endforeach()
list(JOIN _wine_dirs ";" KELD_WINE_PATH)
# Qt's offscreen platform on Windows reads fonts from one folder (QT_QPA_FONTDIR), not from the
# system: the tests get the faces they have on Linux, linked into one folder.
set(KELD_TEST_FONT_DIR "${CMAKE_BINARY_DIR}/test-fonts")
file(MAKE_DIRECTORY "${KELD_TEST_FONT_DIR}")
file(GLOB _fonts /usr/share/fonts/truetype/nanum/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf
                 /usr/share/fonts/truetype/liberation*/*.ttf)
foreach(_font IN LISTS _fonts)
    get_filename_component(_name "${_font}" NAME)
    file(CREATE_LINK "${_font}" "${KELD_TEST_FONT_DIR}/${_name}" SYMBOLIC)
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/tests/windows/wine-run.in" "${CMAKE_BINARY_DIR}/wine-run" @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run" CACHE FILEPATH "" FORCE)

# Qt's Korean texts beside a program, where the client looks for them (this Qt has none of its own).
find_file(KELD_QT_KO_QM qtbase_ko.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
function(keld_give_translations target)
    if(KELD_QT_KO_QM)
        add_custom_command(TARGET ${target} POST_BUILD
                           COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELD_QT_KO_QM}
                                   $<TARGET_FILE_DIR:${target}>/translations/qtbase_ko.qm)
    endif()
endfunction()
