#pragma once
// The platform's ODBC headers: unixODBC here, the system's on Windows. SQLWCHAR is UTF-16 on both.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "wide texts are UTF-16");
