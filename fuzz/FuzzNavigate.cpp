// fuzz-navigate: the navigation operations and queries over any bytes.
// Input: a selector byte (source kind and capture size), a mode byte, eight
// program bytes (NavigateDriver.h), then the document.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzInput.h"
#include "NavigateDriver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The benchmark's queries print what they find; libFuzzer reports on
    // standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::perror("fuzz-navigate: /dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t HEADER = 2 + fuzz::NAVIGATE_PROGRAM_LENGTH;
    const fuzz::FuzzInput input(data, size, HEADER);
    std::uint8_t program[fuzz::NAVIGATE_PROGRAM_LENGTH];
    for (std::size_t i = 0; i < fuzz::NAVIGATE_PROGRAM_LENGTH; ++i)
        program[i] = input.control(2 + i);
    fuzz::Document doc(input.document(), input.documentSize());
    const std::uint8_t selector = input.control(0);
    fuzz::fuzzNavigate(
        doc, fuzz::sourceKindOf(selector), fuzz::captureIndexOf(selector), input.control(1), program);
    return 0;
}
