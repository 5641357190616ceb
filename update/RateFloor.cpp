#include "update/RateFloor.h"

namespace keld::update {

namespace {
constexpr qint64 kSamplesPerWindow = 32;
}

RateFloor::RateFloor(qint64 minBytesPerSecond, qint64 windowMs)
    : m_minRate(minBytesPerSecond), m_windowMs(windowMs > 0 ? windowMs : 1)
{
    m_samples.push_back({0, 0});
}

bool RateFloor::Note(qint64 nowMs, qint64 total)
{
    if (m_minRate <= 0)
        return true;
    if (nowMs - m_samples.back().ms >= m_windowMs / kSamplesPerWindow)
        m_samples.push_back({nowMs, total});
    // The newest sample at least a window old is where the window starts; older ones are done with.
    while (m_samples.size() > 1 && nowMs - m_samples[1].ms >= m_windowMs)
        m_samples.pop_front();
    const Sample& start = m_samples.front();
    const qint64 spanMs = nowMs - start.ms;
    if (spanMs < m_windowMs)
        return true; // still within the grace period
    return (total - start.total) * 1000 >= m_minRate * spanMs;
}

} // namespace keld::update
