#pragma once
// The ratio of a benchmark whose sides run paired in rounds: each round gives one ratio of its own
// (the two sides a moment apart see the same machine), and the figure is the median of those, with
// the quartiles to show how far the rounds spread. A load that comes and goes on the machine moves
// single rounds, which the median leaves out, rather than the whole sum.
#include <algorithm>
#include <cstdio>
#include <vector>

// The q-quantile of the values (0 ≤ q ≤ 1), interpolated between the two nearest ranks.
inline double Quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

inline double Median(const std::vector<double>& values)
{
    return Quantile(values, 0.5);
}

// "ratio: X (p25 A, p75 B, N rounds)": the last line of a benchmark, with the given number format.
inline void PrintRoundRatio(const std::vector<double>& ratios, const char* label = "ratio")
{
    std::printf("%s: %.3f (p25 %.3f, p75 %.3f, %zu rounds)\n", label, Median(ratios), Quantile(ratios, 0.25),
                Quantile(ratios, 0.75), ratios.size());
}
