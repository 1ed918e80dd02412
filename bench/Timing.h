#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace kairon::bench {

// Wall-clock seconds taken by one call of work.
template <class Work> double Seconds(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of the samples (the lower middle one for an even count).
inline double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[(samples.size() - 1) / 2];
}

} // namespace kairon::bench
