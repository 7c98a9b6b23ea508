// The real clock: monotonic microseconds, and a sleep to an absolute time on the same clock.
#include "platform/kit_internal.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <time.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace kit {

#if defined(CLOCK_MONOTONIC) && defined(TIMER_ABSTIME)

int64_t MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void SleepUntilMonotonicUs(int64_t deadline) {
#if defined(__linux__) && defined(PR_SET_TIMERSLACK)
    // Linux may wake a sleeper up to 50 us late to batch timers; a frame is worth more.
    static const bool exact = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)exact;
#endif
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline / 1000000);
    until.tv_nsec = static_cast<long>(deadline % 1000000) * 1000;
    // An absolute wake-up time: a signal or a slow call never stretches the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
}

#else

int64_t MonotonicUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepUntilMonotonicUs(int64_t deadline) {
    using namespace std::chrono;
    std::this_thread::sleep_until(steady_clock::time_point(microseconds(deadline)));
}

#endif

} // namespace kit
