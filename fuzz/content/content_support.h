// What the content compiler's fuzz targets share: the shipped sources they compile against
// (fuzz::SourceFile) and a check that keeps the input when a promise breaks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../source_file.h"

namespace fuzz {

// A broken promise of the compiler: said on standard error (libFuzzer may have closed it, so
// straight to the terminal's descriptor kept at start) and a crash, so the input is kept.
inline void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "broken check: %s\n", what);
    std::abort();
}

} // namespace fuzz
