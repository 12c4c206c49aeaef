// The bounded reader of outside JSON on the shape a host may send to cost time: one array of
// many empty objects, against an array of numbers of the same size and element count, and
// against the library's plain parse of the same objects. The library builds an object at
// about three to four times the cost of a number; a depth bound whose cost grew with the
// square of the array's length would put the first ratio in the hundreds at 1 MiB.
//   json_benchmark [size of each text in KiB]

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/json/bounded_json.h"
#include "tests/support/bench_timing.h"

namespace {

constexpr int kRounds = 5;

// "[e,e,...]" of about the given size.
std::string arrayOf(const std::string& element, size_t bytes) {
    std::string text = "[" + element;
    while (text.size() + element.size() + 2 <= bytes)
        text += "," + element;
    return text + "]";
}

}  // namespace

int main(int argc, char** argv) {
    const long kib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1024;
    if (kib <= 0) {
        std::fprintf(stderr, "usage: json_benchmark [size of each text in KiB > 0]\n");
        return 2;
    }
    const size_t bytes = static_cast<size_t>(kib) * 1024;
    // Two bytes per element each, so both texts hold as many elements.
    const std::string objects = arrayOf("{}", bytes);
    const std::string numbers = arrayOf("10", bytes);
    size_t read = 0;
    const double objectsMs =
        tarnvex::test::MillisecondsPerRound([&] { read += utility::parseBoundedJson(objects).size(); }, kRounds);
    const double numbersMs =
        tarnvex::test::MillisecondsPerRound([&] { read += utility::parseBoundedJson(numbers).size(); }, kRounds);
    const double plainMs =
        tarnvex::test::MillisecondsPerRound([&] { read += nlohmann::json::parse(objects).size(); }, kRounds);
    std::wprintf(L"%zu-byte texts of %zu elements each, %d rounds (%zu elements read)\n", objects.size(),
                 nlohmann::json::parse(numbers).size(), kRounds, read);
    tarnvex::test::ReportRatio(L"bounded reader, array of empty objects", objectsMs,
                               L"bounded reader, array of numbers", numbersMs);
    tarnvex::test::ReportRatio(L"bounded reader, array of empty objects", objectsMs,
                               L"plain parse, array of empty objects", plainMs);
    tarnvex::test::PrintRatio(L"bounded reader: array of empty objects / array of numbers of the same size",
                              objectsMs / numbersMs, tarnvex::test::Aim::AtMost, 8.0);
    tarnvex::test::PrintRatio(L"bounded reader / plain parse, array of empty objects", objectsMs / plainMs,
                              tarnvex::test::Aim::AtMost, 2.0);
    return 0;
}
