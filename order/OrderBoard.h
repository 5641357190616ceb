#pragma once
// What the live order board works out from each load of today's orders: the counts by state for
// the strip above the list, and which orders changed state since they were last seen (to
// highlight their rows and, for the ends of an order's road, to tell the clerk).
#include <QString>
#include <unordered_map>
#include <vector>

namespace keld {

// The four groups of the state filter's check boxes: "접수" 0-2, "배차" 3-5, "완료" 6, "취소" the
// rest (every other code is a cancellation).
enum class StateGroup
{
    Received,
    Dispatched,
    Completed,
    Cancelled
};
StateGroup GroupOfState(int state);

struct StateCounts
{
    int received = 0;
    int dispatched = 0;
    int completed = 0;
    int cancelled = 0;
};
StateCounts CountStates(const std::vector<int>& states);

// The strip's text: "접수 3   배차 1   완료 12   취소 0". A group the filter leaves out was not
// loaded, so it shows "-" in place of a count; so does every group when the load failed.
QString CountStripText(const StateCounts& counts, int filter, bool loaded);

struct OrderState
{
    int orderNo = 0;
    int state = 0;
};

struct StateChange
{
    int orderNo = 0;
    int oldState = 0;
    int newState = 0;
};

// Whether a change is one the clerk is told about: the order became dispatched, completed or
// cancelled (a move within a group, such as dispatched to under way, is not).
bool IsNotableChange(const StateChange& change);

// The state each order had when it was last loaded. Orders a load leaves out (filtered, or after
// a failure) keep their last state, so a change is still seen when they come back.
class OrderStateTracker
{
public:
    // Compares a load with the states seen before, remembers its states and returns the orders
    // whose state differs, in the load's order. An order seen for the first time is no change.
    std::vector<StateChange> Update(const std::vector<OrderState>& loaded);

private:
    std::unordered_map<int, int> m_states;
};

} // namespace keld
