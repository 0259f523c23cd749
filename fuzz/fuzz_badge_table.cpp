/*
 * Runs the badge table check on libFuzzer input, aborting on failure.
 */
#include <cstdlib>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!mergetd::fuzz::BadgeTable(data, size)) std::abort();
    return 0;
}
