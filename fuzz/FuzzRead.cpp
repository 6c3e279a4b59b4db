// fuzz-read: read() to the end over any bytes. Input: one selector byte
// (source kind and capture size), then the document.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "ReadDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size, 1);
    fuzz::Document doc(input.document(), input.documentSize());
    fuzz::fuzzRead(doc, fuzz::sourceKindOf(input.control(0)), fuzz::captureIndexOf(input.control(0)));
    return 0;
}
