/*
 * Opens ODBC connections with bare API calls in two forms. PlainOdbc connects in its constructor
 * and offers one statement for the object's lifetime; PlainHandles allocates its handles once and
 * lets the caller connect and disconnect repeatedly. In both, environment, connection and
 * statement depend on each other in that order, so they are set up from the environment down and
 * released the other way round.
 */
#pragma once
// The plain-ODBC side of the benchmarks: one connection and statement straight through the API,
// the way a hand-written client would do it, with nothing of ours in between.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <utility>

class PlainOdbc
{
public:
    explicit PlainOdbc(const std::u16string& connection)
    {
        // Return codes are not looked at here: after a failed connect no statement can be
        // allocated, and Execute returns false.
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // The ODBC version has to be set before a connection handle can be allocated from the
        // environment.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        // A login timeout of five seconds, which only works if set before connecting.
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(5)),
                          0);
        SQLWCHAR out[256];
        SQLSMALLINT outLength = 0;
        SQLDriverConnectW(dbc, nullptr, wide(connection), SQL_NTS, out, 256, &outLength, SQL_DRIVER_NOPROMPT);
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    }
    ~PlainOdbc()
    {
        // Disconnecting also frees the statement, so it has no call of its own. The connection
        // handle can be freed only once disconnected, and the environment only after its
        // connection.
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    PlainOdbc(const PlainOdbc&) = delete;
    PlainOdbc& operator=(const PlainOdbc&) = delete;

    bool Execute(const std::u16string& call)
    {
        return SQL_SUCCEEDED(SQLExecDirectW(stmt, wide(call), SQL_NTS));
    }

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // Open to callers, who bind columns and fetch on it directly; it is valid only as long as this
    // object.
    SQLHSTMT stmt = SQL_NULL_HSTMT;

private:
    static SQLWCHAR* wide(const std::u16string& text)
    {
        // The API takes a non-const pointer even for text it only reads. The cast relies on
        // SQLWCHAR being 16 bits wide, and the pointer is good only while text lives.
        return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.c_str()));
    }
};

// An environment and a connection handle kept for a whole run and connected when a side needs it:
// with the driver manager's pool, to the pool's connection.
class PlainHandles
{
public:
    explicit PlainHandles(std::u16string connection) : m_connection(std::move(connection))
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    ~PlainHandles()
    {
        // Disconnect() must have been called after a successful Connect(), because a connected
        // handle cannot be freed.
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    PlainHandles(const PlainHandles&) = delete;
    PlainHandles& operator=(const PlainHandles&) = delete;

    // Each successful call needs a Disconnect() before the next one, as the same handle is
    // connected again.
    bool Connect()
    {
        SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(5)),
                          0);
        SQLWCHAR out[256];
        SQLSMALLINT outLength = 0;
        return SQL_SUCCEEDED(SQLDriverConnectW(m_dbc, nullptr, wide(m_connection), SQL_NTS, out, 256,
                                               &outLength, SQL_DRIVER_NOPROMPT));
    }
    // Keeps both handles allocated for the next Connect(); with pooling on, the driver manager
    // takes the connection back into its pool.
    void Disconnect() { SQLDisconnect(m_dbc); }
    SQLHDBC dbc() const { return m_dbc; }

private:
    static SQLWCHAR* wide(const std::u16string& text)
    {
        return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.c_str()));
    }

    std::u16string m_connection;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};
