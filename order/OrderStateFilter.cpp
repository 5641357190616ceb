/*
 * Turns four check marks into one sum of separate bit groups; received with done gives 7 + 64 =
 * 71.
 */
#include "order/OrderStateFilter.h"

namespace keld {

int OrderStateFilter(bool received, bool dispatched, bool done, bool cancelled)
{
    return (received ? 7 : 0) + (dispatched ? 56 : 0) + (done ? 64 : 0) + (cancelled ? 128 : 0);
}

} // namespace keld
