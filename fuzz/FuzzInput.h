// How a fuzzer input is split: a few leading control bytes (which source,
// which capture size, which operations) and the document after them. The
// seed corpus puts such a header in front of every JSON file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size, std::size_t headerSize)
        : data_(data), headerSize_(size < headerSize ? size : headerSize), size_(size) {}

    // Control byte i, 0 past the end of a short input.
    std::uint8_t control(std::size_t i) const { return i < headerSize_ ? data_[i] : 0; }
    const std::uint8_t* document() const { return data_ + headerSize_; }
    std::size_t documentSize() const { return size_ - headerSize_; }

private:
    const std::uint8_t* data_;
    std::size_t headerSize_;
    std::size_t size_;
};

// The source kind and capture size a selector byte stands for.
inline unsigned sourceKindOf(std::uint8_t selector) { return selector % 3u; }
inline unsigned captureIndexOf(std::uint8_t selector) { return (selector / 3u) % 5u; }

}  // namespace fuzz
