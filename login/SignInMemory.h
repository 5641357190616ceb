#pragma once
// The remembered sign-in: the ticks and the ID in the settings store (section "SETTING": CHECK_ID,
// CHECK_PW, USER_ID, USER_PW), the password in the platform's credential store. "USER_PW" is
// only ever written empty; a password an older installation left there is moved to the
// credential store and erased.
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

// Writes the values after a successful sign-in. When the password cannot be kept, "CHECK_PW" is
// written as 0 and false is returned; everything else is written all the same.
bool SaveSignIn(ISecretStore& store, const RememberedSignIn& values);

} // namespace keld
