#pragma once

#include <stdio.h>

#include <chrono>
#include <functional>

namespace tarnvex::test {

// The mean time of one round, after one round that warms caches up.
inline double MillisecondsPerRound(const std::function<void()>& round, int rounds) {
    round();
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        round();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// One benchmark line: the figure, its baseline of the same run and their ratio.
inline void ReportRatio(const wchar_t* what, double measured, const wchar_t* baseline, double base) {
    wprintf(L"%ls %.3f ms, %ls %.3f ms, ratio %.2f\n", what, measured, baseline, base,
            base > 0 ? measured / base : 0.0);
}

// Which side of its bound a ratio should stay on.
enum class Aim { AtMost, AtLeast };

// Whether the design leaves an aim within reach. An aim that only a change to what the
// program does could meet is out of reach: its ratio is still printed, and scripts/bench
// shows it as out of reach rather than missed (the README says why, with the figure).
enum class Reach { Open, OutOfReach };

// One figure with its aim, in the form scripts/bench gathers into its closing table:
//   ratio (what is compared): 1.23 (aim <= 1.50)
//   ratio (what is compared): 2.80 (aim <= 2.00, out of reach)
inline void PrintRatio(const char* what, double ratio, Aim aim, double bound, Reach reach = Reach::Open) {
    printf("ratio (%s): %.2f (aim %s %.2f%s)\n", what, ratio, aim == Aim::AtMost ? "<=" : ">=", bound,
           reach == Reach::OutOfReach ? ", out of reach" : "");
    fflush(stdout);
}
// The same for a benchmark that prints wide text.
inline void PrintRatio(const wchar_t* what, double ratio, Aim aim, double bound, Reach reach = Reach::Open) {
    wprintf(L"ratio (%ls): %.2f (aim %ls %.2f%ls)\n", what, ratio, aim == Aim::AtMost ? L"<=" : L">=", bound,
            reach == Reach::OutOfReach ? L", out of reach" : L"");
    fflush(stdout);
}

}  // namespace tarnvex::test
