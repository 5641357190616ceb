#pragma once
// A floor under the average rate of a transfer: after a grace period as long as the window, the
// bytes moved within the last window must average at least the minimum rate. It keeps a transfer
// from being held open by a trickle that never lets a per-read limit run out.
#include <QtGlobal>
#include <deque>

namespace keld::update {

class RateFloor
{
public:
    // minBytesPerSecond <= 0 switches the floor off.
    RateFloor(qint64 minBytesPerSecond, qint64 windowMs);

    // total bytes moved by nowMs, both counted from the transfer's start and never going back.
    // False once the average over the last window (or a little more) fell below the minimum.
    bool Note(qint64 nowMs, qint64 total);

private:
    struct Sample
    {
        qint64 ms;
        qint64 total;
    };
    qint64 m_minRate;
    qint64 m_windowMs;
    std::deque<Sample> m_samples; // at most about 32 per window, oldest first
};

} // namespace keld::update
