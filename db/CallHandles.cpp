/*
 * Keeps one ODBC environment and a last-in, first-out list of disconnected connection handles,
 * both behind one mutex. CallEnvironment has to run first, since TakeConnectionHandle allocates
 * from the environment it is given when the list is empty. GiveBackConnectionHandle refills that
 * list.
 */
#include "db/CallHandles.h"

#include "db/ConnectionPool.h"

#include <mutex>
#include <vector>

namespace keld {

namespace {

// Kept until the process ends, like the handles in them.
struct Handles
{
    std::mutex mutex;
    SQLHENV env = SQL_NULL_HENV;
    std::vector<SQLHDBC> spare;
};

Handles& TheHandles()
{
    static auto* handles = new Handles;
    return *handles;
}

} // namespace

SQLHENV CallEnvironment(bool pooling)
{
    Handles& handles = TheHandles();
    std::lock_guard lock(handles.mutex);
    if (handles.env)
        return handles.env;
    SetUpConnectionPooling(pooling); // before the process's first environment
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)), 0))) {
        // An environment that refused the version is freed and not stored, so handles.env stays
        // null and the next call starts over.
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return SQL_NULL_HENV;
    }
    handles.env = env;
    return env;
}

SQLHDBC TakeConnectionHandle(SQLHENV env)
{
    Handles& handles = TheHandles();
    {
        // The lock covers the list alone; a new handle is allocated after it is released, so other
        // callers need not wait for that.
        std::lock_guard lock(handles.mutex);
        if (!handles.spare.empty()) {
            const SQLHDBC dbc = handles.spare.back();
            handles.spare.pop_back();
            return dbc;
        }
    }
    SQLHDBC dbc = SQL_NULL_HDBC;
    return SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)) ? dbc : SQL_NULL_HDBC;
}

void GiveBackConnectionHandle(SQLHDBC dbc)
{
    Handles& handles = TheHandles();
    std::lock_guard lock(handles.mutex);
    handles.spare.push_back(dbc);
}

} // namespace keld
