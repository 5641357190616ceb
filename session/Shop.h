#pragma once
// The signed-in shop as the sign-in returns it: every partner procedure takes nGroupId and
// nPartnerId first; the order pane starts from the position, phone and address; the payment pane
// uses the balance and the three rates. Texts hold at most 63 characters.
#include <QString>

namespace keld {

struct Shop
{
    int nPartnerId = 0;     // column 1; a sign-in succeeds only when it is above 0
    QString strExtra1;      // 2
    QString strExtra2;      // 3
    QString strExtra3;      // 4
    int nGroupId = 0;       // 5
    QString strExtra4;      // 6
    int nPosX = 0;          // 7: coordinates in the encoding of the geocoding search
    int nPosY = 0;          // 8
    QString strPhone;       // 9
    int nMileage = 0;       // 10: the shop's mileage balance
    QString strAddress;     // 11
    float fCashRate = 0;    // 12: accrual rates in percent
    float fCardRate = 0;    // 13
    float fMileageRate = 0; // 14
    float fRate4 = 0;       // 15

    bool operator==(const Shop&) const = default;
};

} // namespace keld
