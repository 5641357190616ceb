#pragma once
// The texts the update shows, in one place.
#include <QString>

namespace keld::update::msg {

QString ServerUnreachable();         // from a download that cannot connect
QString ServerUnreachableSequence(); // from the sequence after a failed download (ends with a blank)
QString FileNotFound();
QString CloseRunningPrograms(); // the destination cannot be written
QString HandOffFailed();        // "zrup.ini" cannot be created
QString SignatureMissing();
QString SignatureInvalid();
// The downloaded program carries its own version (fileVersion, "1.0.6.0"), and it is not the
// version to install (wanted, "1.0.7").
QString VersionDisagrees(const QString& fileVersion, const QString& wanted);
QString UpdaterNotStarted(); // the updater was downloaded but cannot be started
// Start-up opens this program's own main window while the database names another version (wanted
// and own as the main window shows them, "Ver 1. 07"): the version did not come up on this PC
// (failed), or it was downloaded often or recently enough already.
QString RunsOwnVersion(const QString& wanted, const QString& own, bool failed);

} // namespace keld::update::msg
