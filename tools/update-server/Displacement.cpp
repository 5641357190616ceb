#include "Displacement.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace keld::update {

namespace {

// Below this weight an address's strikes have faded: it counts for nothing and is forgotten.
constexpr double kFaded = 0.01;

// Idle before slow, and within each the one that has waited or run the longest.
bool givesWayBefore(const HeldPlace& a, const HeldPlace& b)
{
    if (a.pace != b.pace)
        return a.pace == Pace::Idle;
    return a.ms > b.ms;
}

// The index of the place that gives way first (by before) among those that may; -1: none may.
template <typename May, typename Before>
qsizetype firstToGiveWay(const std::vector<HeldPlace>& held, May may, Before before)
{
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < qsizetype(held.size()); ++i) {
        const HeldPlace& h = held[size_t(i)];
        if (may(h) && (chosen < 0 || before(h, held[size_t(chosen)])))
            chosen = i;
    }
    return chosen;
}

} // namespace

RoomChoice MakeRoom(const std::vector<HeldPlace>& held, const QHostAddress& from, int perAddress,
                    int maxConnections, const QHash<QHostAddress, double>& strikes)
{
    QHash<QHostAddress, int> count;
    for (const HeldPlace& h : held)
        ++count[h.peer];
    const int mine = count.value(from);
    RoomChoice choice;

    if (mine >= perAddress) {
        choice.displaced = firstToGiveWay(
            held, [&](const HeldPlace& h) { return h.peer == from && h.pace != Pace::Normal; },
            givesWayBefore);
        if (choice.displaced < 0) {
            choice.kind = RoomChoice::Kind::Refuse;
            choice.why = u"%1 from this address (its cap), none idle or slow"_s.arg(mine);
            return choice;
        }
        choice.kind = RoomChoice::Kind::Displace;
        choice.why = u"its address at its cap of %1"_s.arg(perAddress);
        return choice;
    }
    if (qsizetype(held.size()) < maxConnections)
        return choice;

    const auto weight = [&](const QHostAddress& a) { return count.value(a) + strikes.value(a); };
    // Whether a gives way before b; both from addresses that hold more than the newcomer's.
    const auto before = [&](const HeldPlace& a, const HeldPlace& b) {
        const bool aNormal = a.pace == Pace::Normal;
        if (aNormal != (b.pace == Pace::Normal))
            return !aNormal;
        const double wa = weight(a.peer);
        const double wb = weight(b.peer);
        if (wa != wb)
            return wa > wb;
        return aNormal ? a.ms < b.ms : givesWayBefore(a, b);
    };
    // Its own idle or slow ones and those of addresses that hold more than its address; at a normal
    // pace, those of addresses that hold at least two more.
    const auto may = [&](const HeldPlace& h) {
        const int theirs = count.value(h.peer);
        if (h.pace == Pace::Normal)
            return theirs >= mine + 2;
        return theirs > mine || h.peer == from;
    };
    choice.displaced = firstToGiveWay(held, may, before);
    if (choice.displaced < 0) {
        choice.kind = RoomChoice::Kind::Refuse;
        choice.why = u"%1 connections, %2 from this address, none to displace"_s.arg(held.size()).arg(mine);
        return choice;
    }
    choice.kind = RoomChoice::Kind::Displace;
    choice.why =
        u"the server full (%1 connections, %2 from its address, %3 from the newcomer's)"_s.arg(held.size())
            .arg(count.value(held[size_t(choice.displaced)].peer))
            .arg(mine);
    return choice;
}

AddressStrikes::AddressStrikes(qint64 halfLifeMs, qsizetype maxAddresses)
    : m_halfLifeMs(halfLifeMs > 0 ? halfLifeMs : 1), m_maxAddresses(maxAddresses > 0 ? maxAddresses : 1)
{
}

double AddressStrikes::weightAt(const Strikes& s, qint64 nowMs) const
{
    return s.weight * std::exp2(-double(nowMs - s.atMs) / double(m_halfLifeMs));
}

void AddressStrikes::Add(const QHostAddress& address, qint64 nowMs)
{
    Strikes& s = m_strikes[address];
    s.weight = weightAt(s, nowMs) + 1;
    s.atMs = nowMs;
    if (m_strikes.size() > m_maxAddresses)
        forgetFaded(nowMs);
}

QHash<QHostAddress, double> AddressStrikes::Weights(qint64 nowMs) const
{
    QHash<QHostAddress, double> out;
    for (auto it = m_strikes.cbegin(); it != m_strikes.cend(); ++it) {
        const double w = weightAt(it.value(), nowMs);
        if (w >= kFaded)
            out.insert(it.key(), w);
    }
    return out;
}

// Drops the addresses whose strikes have faded; when that is not enough, the lighter half.
void AddressStrikes::forgetFaded(qint64 nowMs)
{
    for (auto it = m_strikes.begin(); it != m_strikes.end();)
        it = weightAt(it.value(), nowMs) < kFaded ? m_strikes.erase(it) : std::next(it);
    if (m_strikes.size() <= m_maxAddresses)
        return;
    std::vector<double> weights;
    for (const Strikes& s : std::as_const(m_strikes))
        weights.push_back(weightAt(s, nowMs));
    std::nth_element(weights.begin(), weights.begin() + qsizetype(weights.size() / 2), weights.end());
    const double median = weights[weights.size() / 2];
    for (auto it = m_strikes.begin(); it != m_strikes.end();)
        it = weightAt(it.value(), nowMs) <= median ? m_strikes.erase(it) : std::next(it);
}

} // namespace keld::update
