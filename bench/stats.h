#pragma once
// Order statistics of measured samples, shared by the benchmark programs.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// The sample at quantile q (0 = smallest, 0.5 = median, 0.99 = 99th percentile); 0 when empty.
// Sorts the samples.
inline double Quantile(std::vector<double>& samples, double q) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    const size_t i = std::min(samples.size() - 1, static_cast<size_t>(static_cast<double>(samples.size()) * q));
    return samples[i];
}

}  // namespace bench
