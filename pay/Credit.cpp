#include "pay/Credit.h"

#include "session/Shop.h"

#include <climits>
#include <cmath>

namespace keld {

float RateFor(const Shop& shop, int method)
{
    switch (method) {
    case int(PayMethod::Card):
        return shop.fCardRate;
    case int(PayMethod::Cash):
        return shop.fCashRate;
    default:
        return shop.fMileageRate;
    }
}

std::optional<int> CreditFor(int amount, float rate, int balance)
{
    // TextToInt holds a typed number beyond the range at its ends: that amount is not the typed one.
    if (amount == INT_MAX || amount == INT_MIN)
        return std::nullopt;
    const double credit = std::trunc(static_cast<double>(amount) * static_cast<double>(rate) / 100.0);
    if (!std::isfinite(credit) || std::fabs(credit) > INT_MAX / 2)
        return std::nullopt;
    const long long after = static_cast<long long>(balance) - 2 * static_cast<long long>(credit);
    if (after < INT_MIN || after > INT_MAX)
        return std::nullopt;
    return static_cast<int>(credit);
}

} // namespace keld
