/*
 * Computes how strong a highlight of a given age is and mixes two colours channel by channel at
 * such a strength.
 */
#include "grid/RowHighlight.h"

#include <algorithm>
#include <cmath>

namespace keld {

double HighlightStrength(qint64 ageMs)
{
    if (ageMs <= kHighlightHoldMs)
        return 1.0;
    if (ageMs >= kHighlightMs)
        return 0.0;
    // At 3500 ms this gives 1 - 1500 / 3000 = 0.5; without the cast, integer division would drop
    // the fraction.
    return 1.0 - static_cast<double>(ageMs - kHighlightHoldMs) / kHighlightFadeMs;
}

QColor BlendColor(const QColor& base, const QColor& over, double strength)
{
    const double s = std::clamp(strength, 0.0, 1.0);
    // Rounds to the nearest value: 192 towards 255 at 0.5 is 223.5, giving 224.
    auto mix = [s](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * s)); };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()),
                  mix(base.blue(), over.blue()));
}

} // namespace keld
