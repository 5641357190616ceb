// The floor for start-up: a Qt program that makes one stored-procedure round trip with plain
// ODBC and shows one empty dialog, printing "shown" once the dialog has painted. Run by
// bench_startup.
#include "PlainOdbc.h"
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

int versionRoundTrip(const std::u16string& connection)
{
    PlainOdbc odbc(connection);
    SQLSMALLINT version = 0;
    SQLLEN indicator = 0;
    SQLBindCol(odbc.stmt, 1, SQL_C_SSHORT, &version, 0, &indicator);
    if (odbc.Execute(u"{ call xf_VersionGet('KELD')}"))
        while (SQL_SUCCEEDED(SQLFetch(odbc.stmt))) {
        }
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
