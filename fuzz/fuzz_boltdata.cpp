// data/boltdata.csv through the type-table loader (data/tekidata.csv as shipped).
#include "fuzz_tables.h"

namespace {
std::string shippedEnemies;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Read before entering the scratch folder and kept in memory, so every input is paired with
    // the same enemy table without reading the source again.
    shippedEnemies = fuzz::SourceFile("data/tekidata.csv");
    fuzz::EnterScratchFolder("boltdata");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadTablesFrom(data, size, "data/boltdata.csv", "data/tekidata.csv", shippedEnemies);
    return 0;
}
