// Writes "NAME LENGTH_MS RATE" for each sound file named on the command line, measured by the
// kit's own reader: the page fetches its music only when first played, and plays it on these
// measures from the start.
#include "platform/kit_internal.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        int32_t length = 0;
        int32_t rate = 0;
        bool mp3 = false;
        if (!kit::MeasureSound(argv[i], &length, &rate, &mp3)) {
            std::fprintf(stderr, "measure_sounds: %s is not a WAV or MP3 file\n", argv[i]);
            return 1;
        }
        const char* slash = std::strrchr(argv[i], '/');
        std::printf("%s %d %d\n", slash != nullptr ? slash + 1 : argv[i], length, rate);
    }
    return 0;
}
