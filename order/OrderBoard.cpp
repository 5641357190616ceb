/*
 * Groups order states, counts them for the strip and finds the orders whose state moved between
 * loads. While the board is on, AfterLoad gives each load to the tracker, picks the changes worth
 * a notification with IsNotableChange and passes the counts to CountStripText. Only the tracker
 * keeps anything from one load to the next.
 */
#include "order/OrderBoard.h"

#include "order/OrderStateFilter.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace keld {

StateGroup GroupOfState(int state)
{
    switch (state) {
    case 0:
    case 1:
    case 2:
        return StateGroup::Received;
    case 3:
    case 4:
    case 5:
        return StateGroup::Dispatched;
    case 6:
        return StateGroup::Completed;
    default:
        return StateGroup::Cancelled;
    }
}

StateCounts CountStates(const std::vector<int>& states)
{
    StateCounts counts;
    for (int state : states) {
        switch (GroupOfState(state)) {
        case StateGroup::Received:
            ++counts.received;
            break;
        case StateGroup::Dispatched:
            ++counts.dispatched;
            break;
        case StateGroup::Completed:
            ++counts.completed;
            break;
        case StateGroup::Cancelled:
            ++counts.cancelled;
            break;
        }
    }
    return counts;
}

QString CountStripText(const StateCounts& counts, int filter, bool loaded)
{
    struct Group
    {
        QString caption;
        int count;
        int bits;
    };
    // Each group's bits come from OrderStateFilter with a single flag set, so the test below
    // follows the filter's own encoding.
    const Group groups[] = {
        {u"접수"_s, counts.received, OrderStateFilter(true, false, false, false)},
        {u"배차"_s, counts.dispatched, OrderStateFilter(false, true, false, false)},
        {u"완료"_s, counts.completed, OrderStateFilter(false, false, true, false)},
        {u"취소"_s, counts.cancelled, OrderStateFilter(false, false, false, true)},
    };
    QStringList parts;
    for (const Group& g : groups)
        parts << g.caption + u' ' + (loaded && (filter & g.bits) ? QString::number(g.count) : u"-"_s);
    return parts.join(u"   "_s);
}

bool IsNotableChange(const StateChange& change)
{
    const StateGroup to = GroupOfState(change.newState);
    // A move from 1 to 3 or from 3 to 6 counts; 3 to 4 stays within dispatched, and 3 back to 1 is
    // dropped because it ends in received.
    return to != StateGroup::Received && to != GroupOfState(change.oldState);
}

std::vector<StateChange> OrderStateTracker::Update(const std::vector<OrderState>& loaded)
{
    std::vector<StateChange> changes;
    for (const OrderState& order : loaded) {
        // For a known order try_emplace leaves the entry untouched, so it->second still holds the
        // old state and must be recorded before it is overwritten.
        const auto [it, isNew] = m_states.try_emplace(order.orderNo, order.state);
        if (!isNew && it->second != order.state) {
            changes.push_back({order.orderNo, it->second, order.state});
            it->second = order.state;
        }
    }
    return changes;
}

} // namespace keld
