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

} // namespace keld::update::msg
