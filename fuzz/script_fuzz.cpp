// The runner's script parser.
#include "Script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma operator discards the call's void result and yields true, so the static's
    // initialiser silences the log once.
    static const bool ready = (kwfuzz::quiet(), true);
    (void)ready;
    std::vector<kw::Command> commands;
    (void)kw::parseScript(kwfuzz::text(data, size), "fuzz.txt", commands);
    return 0;
}
