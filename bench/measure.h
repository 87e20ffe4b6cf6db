// Timing and the rows of the table that ./dev bench prints. Both benchmark programs write rows of the same five
// columns, so that their output reads as one table.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace orn::bench {

// The median time of one call of `work`, in seconds. Quick work runs in batches of at least 10 ms, so that the clock's
// resolution does not count; every sample is taken after one unmeasured call that warms caches and the heap.
template <class Work>
double MedianSeconds(Work&& work, int samples = 7) {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    Clock::time_point start = Clock::now();
    work();
    const double once = seconds(Clock::now() - start);
    const int batch = once >= 0.01 ? 1 : std::max(1, static_cast<int>(0.01 / std::max(once, 1e-7)));
    if (once > 2) samples = std::min(samples, 3);
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        start = Clock::now();
        for (int i = 0; i < batch; ++i) work();
        times.push_back(seconds(Clock::now() - start) / batch);
    }
    std::nth_element(times.begin(), times.begin() + samples / 2, times.end());
    return times[samples / 2];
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
