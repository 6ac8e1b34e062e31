// SPDX-License-Identifier: MIT
// The time from the exec of an unauthorized pppd to its end by SIGTERM, over many runs: each run
// starts the stand-in pppd ("pppd call rogue", a peer no phonebook holds), the clock read in the
// child just before its exec, and waits for it to end; the stand-in dies of SIGTERM's default
// action, so its end is the signal's arrival. The runs are spread over the second (a pause of
// 300 ms and a random part of a second between them), so that a guard that checks once a
// second is met at every phase of its tick. Prints each run in ms, then min / median / max.
//
// Usage: reaction_bench STAND_IN_PPPD RUNS
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long one run may take before the guard counts as not having ended it.
constexpr auto kGiveUp = std::chrono::seconds(10);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One run: the ms from the exec to the end, or a negative number when it did not end by SIGTERM.
double oneRun(const char* standIn, Clock::time_point* execAt) {
    const pid_t child = ::fork();
    if (child == 0) {
        char name[] = "pppd";
        char call[] = "call";
        char peer[] = "rogue";
        char* const arguments[] = {name, call, peer, nullptr};
        *execAt = Clock::now();
        ::execv(standIn, arguments);
        ::_exit(127);
    }
    int status = 0;
    const Clock::time_point deadline = Clock::now() + kGiveUp;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const Clock::time_point endedAt = Clock::now();
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) return -1;
    return std::chrono::duration<double, std::milli>(endedAt - *execAt).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: reaction_bench STAND_IN_PPPD RUNS\n", stderr);
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    auto* execAt = static_cast<Clock::time_point*>(::mmap(nullptr, sizeof(Clock::time_point),
                                                          PROT_READ | PROT_WRITE,
                                                          MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (execAt == MAP_FAILED || runs <= 0) return 2;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> phase(0, 999);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + phase(random)));
        const double ms = oneRun(argv[1], execAt);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the rogue pppd was not ended by SIGTERM\n", run + 1);
            return 1;
        }
        std::printf("run %d: %.2f ms\n", run + 1, ms);
        times.push_back(ms);
    }
    std::printf("exec to SIGTERM over %d runs, min / median / max: %.2f / %.2f / %.2f ms\n", runs,
                *std::min_element(times.begin(), times.end()), median(times),
                *std::max_element(times.begin(), times.end()));
    return 0;
}
