#pragma once
// The highlight of rows that have just changed: full strength for a moment, then fading out
// linearly to nothing. The arithmetic is here, free of widgets; the delegate paints with it.
#include <QColor>
#include <QtGlobal>

namespace keld {

inline constexpr int kHighlightHoldMs = 2000;
inline constexpr int kHighlightFadeMs = 3000;
inline constexpr int kHighlightMs = kHighlightHoldMs + kHighlightFadeMs;
inline constexpr QRgb kHighlightColor = 0xffffd966; // a warm yellow that reads on white and grey

// Strength from 1 (just changed) to 0 (gone) for a highlight that is ageMs old. A negative age
// counts as just changed.
double HighlightStrength(qint64 ageMs);

// over laid on base with the given strength (0: base, 1: over), opaque.
QColor BlendColor(const QColor& base, const QColor& over, double strength);

} // namespace keld
