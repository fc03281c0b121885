#pragma once

// Runs an engine side and a baseline side of the same work alternately (A B, B A, A B, ...), so
// that drifts of a shared, noisy machine fall on both, and summarises the per-pair ratios.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

/// What one side measured in one run.
struct SideRun {
    /// Wall-clock microseconds per unit of work (a step, a query, a frame).
    double microseconds = 0;
    /// Heap allocations per unit of work.
    double allocations = 0;
};

/// Median and range of a set of figures.
struct Spread {
    double median = 0, low = 0, high = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

/// Per-pair figures of an interleaved comparison.
struct PairedRuns {
    std::vector<SideRun> engine, raw;
    std::vector<double> ratios;  ///< engine / raw, one per pair
};

/// Runs `pairs` pairs; even pairs run the engine first, odd ones the baseline first.
inline PairedRuns Interleave(int pairs, const std::function<SideRun()>& engine,
                             const std::function<SideRun()>& raw) {
    PairedRuns out;
    for (int i = 0; i < pairs; ++i) {
        SideRun e, r;
        if (i % 2 == 0) {
            e = engine();
            r = raw();
        } else {
            r = raw();
            e = engine();
        }
        out.engine.push_back(e);
        out.raw.push_back(r);
        out.ratios.push_back(r.microseconds > 0 ? e.microseconds / r.microseconds : 0);
    }
    return out;
}

inline Spread Field(const std::vector<SideRun>& runs, double SideRun::*field) {
    std::vector<double> v;
    for (const SideRun& r : runs) v.push_back(r.*field);
    return SpreadOf(v);
}

/// One line per comparison: ratio median and range, each side's time and allocations.
inline void PrintPaired(const char* label, const char* unit, const PairedRuns& p) {
    const Spread ratio = SpreadOf(p.ratios);
    const Spread e = Field(p.engine, &SideRun::microseconds);
    const Spread r = Field(p.raw, &SideRun::microseconds);
    const Spread ea = Field(p.engine, &SideRun::allocations);
    const Spread ra = Field(p.raw, &SideRun::allocations);
    std::printf(
        "%s: ratio %.3f (range %.3f-%.3f, %zu pairs); engine %.2f us/%s (%.2f-%.2f), "
        "baseline %.2f us/%s (%.2f-%.2f); allocations/%s engine %.1f, baseline %.1f\n",
        label, ratio.median, ratio.low, ratio.high, p.ratios.size(), e.median, unit, e.low, e.high,
        r.median, unit, r.low, r.high, unit, ea.median, ra.median);
    std::fflush(stdout);
}

}  // namespace bench
