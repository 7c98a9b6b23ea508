// What the content compiler's fuzz targets share: the shipped sources they compile against.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline std::string AssetText(const char* relative) {
    std::string path = std::string(GRANDULO_SOURCE_DIR) + "/assets/" + relative;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// A broken promise of the compiler: said on standard error (libFuzzer may have closed it, so
// straight to the terminal's descriptor kept at start) and a crash, so the input is kept.
inline void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "broken check: %s\n", what);
    std::abort();
}

} // namespace fuzz
