#pragma once
// The remembered sign-in: the ticks and the ID in the settings store (section "SETTING": CHECK_ID,
// CHECK_PW, USER_ID, USER_PW), the password in the platform's credential store. "USER_PW" is
// only ever written empty; a password an older installation left there is moved to the
// credential store and erased. "PW_STORED" is 1 from the first password handed to the store until
// a removal succeeds: a store that then does not answer may still hold it.
#include <QString>

namespace keld {

class ISecretStore;

struct RememberedSignIn
{
    int saveId = 0;
    int savePassword = 0;
    QString id;
    QString password;
};

// The credential store's entry for the password of this program.
QString PasswordSecretKey();

// Reads the remembered values. storeFailed is set when the password should have come from (or
// gone to) the credential store and no store answered.
RememberedSignIn LoadSignIn(ISecretStore& store, bool& storeFailed);

struct SaveOutcome
{
    bool passwordKept = true;  // false: it was to be kept and the store did not take it
    bool passwordLeft = false; // a password the store may hold could not be removed
};

// Writes the values after a successful sign-in; everything is written whatever the store does.
// When the password cannot be kept, "CHECK_PW" is written as 0. Without the tick the password is
// removed from the store whatever "CHECK_PW" said (an earlier write may have failed and left an
// older one); a failed removal counts when a password may be there ("PW_STORED", or "CHECK_PW").
SaveOutcome SaveSignIn(ISecretStore& store, const RememberedSignIn& values);

} // namespace keld
