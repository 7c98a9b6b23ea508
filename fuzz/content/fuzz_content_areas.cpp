// An area source of the map compiler through the shipped legend: what it accepts is a map the
// game reads back with the same width, 15 tile rows and 15 object rows, no line too long.
#include <cstdint>
#include <string>
#include <vector>

#include "content.h"
#include "content_support.h"

namespace {
std::string legend;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    legend = fuzz::SourceFile("assets/maps/legend.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string csv;
    if (!CompileAreaText(legend, text, csv)) return 0;
    // width, 15 rows, the separator, 15 rows: 32 CR LF lines, none over 1023 bytes.
    size_t lines = 0, from = 0;
    for (size_t at; (at = csv.find("\r\n", from)) != std::string::npos; from = at + 2) {
        fuzz::Check(at - from <= 1023, "a map line fits the game's buffer");
        ++lines;
    }
    fuzz::Check(from == csv.size(), "every line ends in CR LF");
    fuzz::Check(lines == 32, "32 lines");
    const int width = std::atoi(csv.c_str());
    fuzz::Check(width >= 6 && width <= 1024, "width 6..1024");
    return 0;
}
