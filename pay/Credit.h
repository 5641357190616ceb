#pragma once
// The mileage a payment earns: amount × rate ÷ 100, the rate (percent, single precision as the shop
// row holds it) widened to double, the product truncated toward zero. The shop pays twice the
// credit, so a credit is usable only when twice it, and the balance that remains, are 32-bit.
#include <optional>

namespace keld {

enum class PayMethod : int
{
    Card = 0,
    Cash = 1,
    Mileage = 2,
};

struct Shop;

// The shop's rate for a method; any value but card and cash takes the mileage rate.
float RateFor(const Shop& shop, int method);

// The credit for a positive amount (an amount at the ends of the int range stands for a typed
// number beyond it); nullopt when the amount is too large: the credit, twice the credit or the
// balance less twice the credit would leave the 32-bit range.
std::optional<int> CreditFor(int amount, float rate, int balance);

} // namespace keld
