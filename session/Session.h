#pragma once
// The shop session of one run: empty until the sign-in fills it, then signed in for good (there is
// no sign-out). After the sign-in only the mileage balance changes, and only the payment pane
// changes it. Windows get the session from whoever hosts them; Changed tells the ones that mirror it.
#include "session/Shop.h"

#include <QObject>

namespace keld {

class Session : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const Shop& GetShop() const { return m_shop; }
    bool IsSignedIn() const { return m_bSignedIn; }

    // The sign-in: the shop as the database returned it.
    void SignIn(const Shop& shop);
    // The shop's balance as the server answered a transfer.
    void SetMileage(int balance);

Q_SIGNALS:
    void Changed();

private:
    Shop m_shop;
    bool m_bSignedIn = false;
};

} // namespace keld
