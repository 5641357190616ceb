#pragma once
// Whom a full update server closes so that a newcomer gets a place. Connections that hold a place
// without moving the file (idle ones, slow ones) give way first, and only to a newcomer from an
// address that holds fewer places than theirs: a crowd behind one address cannot keep everybody
// else out, and a newcomer cannot push out its neighbours when its own address holds the most.
//
// At its address's cap (per address): one of that address's own idle or slow connections gives
// way, idle ones first, the longest-waiting or longest-running first; connections at a normal pace
// keep their places and the newcomer is refused.
// Server full (in all): the idle and slow connections of the newcomer's own address and of the
// addresses that hold more places than the newcomer's give way, from the address that holds the
// most (its recent strikes added) first; when none is idle or slow, a connection at a normal pace
// gives way if its address holds at least two places more than the newcomer's (then the newest of
// them, which has the least of the file). Otherwise the newcomer is refused.
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <vector>

namespace keld::update {

enum class Pace
{
    Idle,   // has not sent its whole request, or has all of the file and does not close
    Slow,   // the file goes out and the client took nothing for a while, or less than the slow rate
    Normal, // the file goes out at a normal pace
};

struct HeldPlace
{
    QHostAddress peer;
    Pace pace = Pace::Normal;
    qint64 ms = 0; // Idle: how long it has been idle; otherwise how long it has run
};

struct RoomChoice
{
    enum class Kind
    {
        Free,     // a place is free: nothing to do
        Displace, // `displaced` gives way
        Refuse,   // no place can be made
    };
    Kind kind = Kind::Free;
    qsizetype displaced = -1; // index into the places held
    QString why;              // for the displaced one's log line, or for the refusal's
};

// The choice for a newcomer from `from`. `strikes` weighs addresses whose connections were
// recently closed for their own fault (AddressStrikes).
RoomChoice MakeRoom(const std::vector<HeldPlace>& held, const QHostAddress& from, int perAddress,
                    int maxConnections, const QHash<QHostAddress, double>& strikes = {});

// Connections closed for their own fault (no request in time, a bad request, too slow, stalled)
// count against their address for a while: each strike halves every halfLifeMs. Kept for a
// bounded number of addresses.
class AddressStrikes
{
public:
    explicit AddressStrikes(qint64 halfLifeMs, qsizetype maxAddresses = 4096);
    void Add(const QHostAddress& address, qint64 nowMs);
    // Every address's weight now (addresses whose strikes have faded are left out).
    QHash<QHostAddress, double> Weights(qint64 nowMs) const;
    qsizetype size() const { return m_strikes.size(); }

private:
    struct Strikes
    {
        double weight = 0;
        qint64 atMs = 0;
    };
    double weightAt(const Strikes& s, qint64 nowMs) const;
    void forgetFaded(qint64 nowMs);

    qint64 m_halfLifeMs;
    qsizetype m_maxAddresses;
    QHash<QHostAddress, Strikes> m_strikes;
};

} // namespace keld::update
