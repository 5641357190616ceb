// The floor for start-up: a Qt program that makes the client's version call with plain ODBC and
// shows one dialog with one Korean label in the client's font (the sign-in pane's template font),
// printing "shown" once the dialog has painted. Any client with a Korean interface pays for finding
// and loading that font. Run by bench_startup.
#include "ui/DialogTemplate.h"

#include "PlainOdbc.h"
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

int versionRoundTrip(const std::u16string& connection)
{
    PlainOdbc odbc(connection);
    SQLSMALLINT version = 0;
    double serverTime = 0;
    SQLWCHAR updater[64] = {};
    SQLLEN i1 = 0, i2 = 0, i3 = 0;
    SQLBindCol(odbc.stmt, 1, SQL_C_SSHORT, &version, 0, &i1);
    SQLBindCol(odbc.stmt, 2, SQL_C_DOUBLE, &serverTime, 0, &i2);
    SQLBindCol(odbc.stmt, 3, SQL_C_WCHAR, updater, sizeof updater, &i3);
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
    dialog.resize(465, 315);
    QLabel label(QStringLiteral("아이디 저장"), &dialog);
    label.setFont(keld::TemplateFont(QStringLiteral("굴림체"), 12));
    label.move(100, 250);
    ShownProbe probe;
    dialog.installEventFilter(&probe);
    dialog.exec();
    return 0;
}
