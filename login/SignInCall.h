#pragma once
// The sign-in call "xf_Login_Check_Partner"(ID, password, output text): the shop's row of fifteen
// columns when the database accepts the shop, and the procedure's output text either way.
#include "session/Shop.h"

class CDbQuery;

namespace keld {

struct SignInAnswer
{
    bool accepted = false;
    Shop shop;       // the row read (all zero and empty when none arrived)
    QString message; // what the procedure put into its output parameter
};

// ID and password travel as bound parameters, outside the call text; a diagnostic box that quotes
// the password shows it masked.
SignInAnswer CheckPartner(const QString& id, const QString& password);

// Runs a prepared sign-in call (arguments added) and reads the shop's row: every row of the result,
// the last one counting, then whatever results follow (output parameters are only certain then).
// True when the rows ended without an error and the shop's ID is above 0.
bool ReadShop(CDbQuery& query, Shop& shop);

} // namespace keld
