// SPDX-License-Identifier: MIT
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace bench {

// Adds the fastest and the slowest repetition to the aggregates Google Benchmark reports (mean,
// median, standard deviation), for the figures that are quoted as min / median / max. Used as
// BENCHMARK(...)->Apply(bench::withMinMax).
inline void withMinMax(benchmark::internal::Benchmark* benchmark) {
    benchmark
        ->ComputeStatistics(
            "min",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) {
            return *std::max_element(v.begin(), v.end());
        });
}

}  // namespace bench
