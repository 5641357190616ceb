/*
 * Stores the new shop or balance before emitting Changed, so listeners read current values.
 */
#include "session/Session.h"

namespace keld {

void Session::SignIn(const Shop& shop)
{
    m_shop = shop;
    m_bSignedIn = true;
    Q_EMIT Changed();
}

void Session::SetMileage(int balance)
{
    m_shop.nMileage = balance;
    Q_EMIT Changed();
}

} // namespace keld
