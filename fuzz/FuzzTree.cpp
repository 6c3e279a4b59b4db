// fuzz-tree: parseSubtree and extract over any bytes. Input: a selector
// byte (source kind and capture size), a mode byte, a pool byte, sixteen
// request bytes (TreeDriver.h), then the document.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzInput.h"
#include "TreeDriver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The benchmark's queries print what they find; libFuzzer reports on
    // standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::perror("fuzz-tree: /dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t HEADER = 3 + fuzz::TREE_REQUEST_LENGTH;
    const fuzz::FuzzInput input(data, size, HEADER);
    std::uint8_t request[fuzz::TREE_REQUEST_LENGTH];
    for (std::size_t i = 0; i < fuzz::TREE_REQUEST_LENGTH; ++i)
        request[i] = input.control(3 + i);
    fuzz::Document doc(input.document(), input.documentSize());
    const std::uint8_t selector = input.control(0);
    fuzz::fuzzTree(
        doc,
        fuzz::sourceKindOf(selector),
        fuzz::captureIndexOf(selector),
        input.control(1),
        input.control(2),
        request);
    return 0;
}
