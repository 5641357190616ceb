#pragma once
// The state filter of today's orders: bit n selects the orders in state n. "접수" states 0-2 (7),
// "배차" states 3-5 (56), "완료" state 6 (64), "취소" state 7 (128).

namespace keld {

int OrderStateFilter(bool received, bool dispatched, bool done, bool cancelled);

} // namespace keld
