// The floor for start-up: a Qt program that makes one stored-procedure round trip with plain
// ODBC and shows one empty dialog, printing "shown" once the dialog has painted. Run by
// bench_startup.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <sql.h>
#include <sqlext.h>
#include <string>

namespace {

int versionRoundTrip(const std::u16string& connection)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)),
                  0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLWCHAR out[256];
    SQLSMALLINT outLength = 0;
    SQLDriverConnectW(dbc, nullptr,
                      const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(connection.c_str())), SQL_NTS,
                      out, 256, &outLength, SQL_DRIVER_NOPROMPT);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLSMALLINT version = 0;
    SQLLEN indicator = 0;
    SQLBindCol(stmt, 1, SQL_C_SSHORT, &version, 0, &indicator);
    static const std::u16string call = u"{ call xf_VersionGet('KELD')}";
    if (SQL_SUCCEEDED(SQLExecDirectW(
            stmt, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(call.c_str())), SQL_NTS)))
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return version;
}

class ShownProbe : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, watched, [watched] {
                std::printf("shown\n");
                std::fflush(stdout);
                static_cast<QDialog*>(watched)->reject();
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (versionRoundTrip(qEnvironmentVariable("KELD_BENCH_CONNECTION").toStdU16String()) <= 0) {
        std::fprintf(stderr, "no version from the database\n");
        return 1;
    }
    QDialog dialog;
    ShownProbe probe;
    dialog.installEventFilter(&probe);
    dialog.exec();
    return 0;
}
