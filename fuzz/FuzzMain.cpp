// One libFuzzer program: DEADGAZE_FUZZ_ENTRY names the entry of fuzz/Targets.h it drives.
#include "fuzz/Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::DEADGAZE_FUZZ_ENTRY(data, size);
}
