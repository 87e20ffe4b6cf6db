// Timing and the rows of the table that ./dev bench prints. Both benchmark programs write rows of the same six
// columns, so that their output reads as one table.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace orn::bench {

struct TComparison {
    double Ours;     // seconds for one call, median
    double Against;  // the same for the reference
    double Ratio;    // the median of the ratios of the pairs
};

// Times `ours` and `against` in turns, so that a machine whose load changes slows both alike, and answers the medians.
// Quick work runs in batches of at least 20 ms, so that the clock's resolution does not count; one unmeasured call of
// each warms caches and the heap first.
template <class Ours, class Against>
TComparison Compare(Ours&& ours, Against&& against, int pairs = 9) {
    using Clock = std::chrono::steady_clock;
    const auto batchOf = [](auto& work) {
        const Clock::time_point start = Clock::now();
        work();
        const double once = std::chrono::duration<double>(Clock::now() - start).count();
        return std::max(1, static_cast<int>(0.02 / std::max(once, 1e-7)));
    };
    const auto time = [](auto& work, int batch) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < batch; ++i) work();
        return std::chrono::duration<double>(Clock::now() - start).count() / batch;
    };
    const int oursBatch = batchOf(ours), againstBatch = batchOf(against);
    std::vector<double> oursTimes, againstTimes, ratios;
    for (int i = 0; i < pairs; ++i) {
        oursTimes.push_back(time(ours, oursBatch));
        againstTimes.push_back(time(against, againstBatch));
        ratios.push_back(oursTimes.back() / againstTimes.back());
    }
    const auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    return {median(oursTimes), median(againstTimes), median(ratios)};
}

inline std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text,
                  seconds < 0.001 ? "%.4f ms"
                  : seconds < 0.1 ? "%.2f ms"
                                  : "%.0f ms",
                  seconds * 1000);
    return text;
}

inline std::string Megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

inline void PrintHeader() {
    std::printf("| work | ours | against | ratio | must reach | reached |\n");
    std::printf("|---|---|---|---|---|---|\n");
}

// `ratio` is ours over the reference; `limit` the largest ratio that reaches the target.
inline void PrintRow(const std::string& work, const std::string& ours, const std::string& against, double ratio,
                     double limit) {
    std::printf("| %s | %s | %s | %.2f | at most %.2f | %s |\n", work.c_str(), ours.c_str(), against.c_str(), ratio,
                limit, ratio <= limit ? "yes" : "NO");
    std::fflush(stdout);
}

}  // namespace orn::bench
