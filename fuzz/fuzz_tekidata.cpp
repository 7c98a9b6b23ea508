// data/tekidata.csv through the type-table loader (data/boltdata.csv as shipped).
#include "fuzz_tables.h"

namespace {
// Filled once at start-up and written back unchanged beside the mutated enemy table on every run,
// so only data/tekidata.csv differs from one input to the next.
std::string shippedBolts;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    shippedBolts = fuzz::SourceFile("data/boltdata.csv");
    fuzz::EnterScratchFolder("tekidata");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadTablesFrom(data, size, "data/tekidata.csv", "data/boltdata.csv", shippedBolts);
    return 0;
}
