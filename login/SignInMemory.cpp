#include "login/SignInMemory.h"

#include "base/Message.h"
#include "base/Settings.h"
#include "login/SecretStore.h"

using namespace Qt::StringLiterals;

namespace keld {

namespace {
const QString kCheckId = u"CHECK_ID"_s;
const QString kCheckPw = u"CHECK_PW"_s;
const QString kUserId = u"USER_ID"_s;
const QString kUserPw = u"USER_PW"_s;
const QString kPwStored = u"PW_STORED"_s;
} // namespace

QString PasswordSecretKey()
{
    return ProgramName() + u"/USER_PW"_s;
}

RememberedSignIn LoadSignIn(ISecretStore& store, bool& storeFailed)
{
    storeFailed = false;
    RememberedSignIn r;
    const auto settings = OpenSettings();
    r.saveId = settings->value(kCheckId, 0).toInt();
    r.savePassword = settings->value(kCheckPw, 0).toInt();
    if (r.saveId)
        r.id = settings->value(kUserId, QString()).toString();

    const QString plain = settings->value(kUserPw, QString()).toString();
    if (!plain.isEmpty()) {
        // Left in the clear by an older installation: into the credential store, out of the file,
        // whether or not a store answers.
        if (r.savePassword) {
            r.password = plain;
            storeFailed = store.Write(PasswordSecretKey(), plain) != SecretStatus::Ok;
            if (!storeFailed)
                settings->setValue(kPwStored, 1);
        }
        settings->setValue(kUserPw, QString());
        settings->sync();
        return r;
    }
    if (r.savePassword) {
        const SecretStatus status = store.Read(PasswordSecretKey(), r.password);
        storeFailed = status == SecretStatus::Unavailable;
    }
    return r;
}

SaveOutcome SaveSignIn(ISecretStore& store, const RememberedSignIn& values)
{
    const auto settings = OpenSettings();
    // A password may be in the store: one was handed to it and never removed since, or (settings
    // from before "PW_STORED") the tick says so.
    const bool mayHold =
        settings->value(kPwStored, 0).toInt() != 0 || settings->value(kCheckPw, 0).toInt() != 0;
    SaveOutcome outcome;
    bool held = mayHold;
    if (values.savePassword) {
        outcome.passwordKept = store.Write(PasswordSecretKey(), values.password) == SecretStatus::Ok;
        held = held || outcome.passwordKept;
    } else if (store.Remove(PasswordSecretKey()) == SecretStatus::Ok) {
        held = false;
    } else {
        outcome.passwordLeft = mayHold;
    }

    settings->setValue(kCheckId, values.saveId ? 1 : 0);
    settings->setValue(kCheckPw, values.savePassword && outcome.passwordKept ? 1 : 0);
    settings->setValue(kUserId, values.saveId ? values.id : QString());
    settings->setValue(kUserPw, QString());
    if (held)
        settings->setValue(kPwStored, 1);
    else
        settings->remove(kPwStored);
    return outcome;
}

} // namespace keld
