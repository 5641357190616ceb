#pragma once
// What a failed connect says about the PC's set-up: no database server named in the settings (a
// first start after a setup that was given none), or an ODBC driver that is not installed. A clerk
// can do nothing about either, so the client tells what is missing and who sets it, in place of the
// driver manager's text, which stays with the message for the operator.
#include <QList>
#include <QString>

namespace keld {

struct DbSettings;

struct DiagnosticRecord
{
    QString state; // SQLSTATE
    int native = 0;
    QString text;
};

struct MissingSetup
{
    bool server = false; // neither DB_CONNECTION nor DB_SERVER is set
    bool driver = false; // the driver manager found no such driver or data source
    bool Any() const { return server || driver; }
};

// The driver manager's way of saying that the driver (or the data source) is not there: IM002 (no
// such data source or driver), IM003 (the driver's library could not be loaded), and unixODBC's
// "Can't open lib", which it reports with 01000 (also to Windows programs under Wine).
bool IsDriverMissing(const DiagnosticRecord& record);

MissingSetup FindMissingSetup(const DbSettings& settings, const QList<DiagnosticRecord>& records);

// The driver as a clerk's message names it: DB_DRIVER, or the DRIVER (else the DSN) of
// DB_CONNECTION, without braces; empty when the connection string names neither.
QString DriverName(const DbSettings& settings);

// The message for the clerk: what is missing and who sets it.
QString MissingSetupText(const MissingSetup& missing, const QString& driverName);

// The text behind the message's detail button, for the operator: where the settings are, what they
// name, and the driver manager's records as the diagnostic box would show them.
QString MissingSetupDetail(const DbSettings& settings, const QString& settingsPlace,
                           const QList<DiagnosticRecord>& records);

} // namespace keld
