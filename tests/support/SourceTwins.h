// Test sources for differential runs:
//  - SlowTwin<S>: the composite S with its non-virtual shortcuts switched
//    off after every open(), so that all reading and capturing goes through
//    the virtual interface; run beside a plain S it must observe the same.
//  - GenericLexSource<N>: a capture buffer of N bytes with an input half
//    that implements read() and nothing else over a byte string (NUL bytes
//    included), so every scan is the base class's byte-by-byte one.
#pragma once

#include <string>
#include <utility>

#include "lex/LexSource.h"
#include "lex/StaticLexSource.h"

namespace testsupport {

template <class S>
class SlowTwin : public S {
public:
    // Opens as S does, then drops the shortcuts. A source that has none to
    // drop (no disableFastPaths() to call) is the plain class.
    template <class... Args>
    bool open(Args&&... args) {
        const bool opened = S::open(std::forward<Args>(args)...);
        slowedDown_ = slowDown(0);
        return opened;
    }

    // Whether open() found fast paths to switch off.
    bool slowedDown() const { return slowedDown_; }

private:
    // Chosen when LexSource has disableFastPaths(); the int argument makes
    // this overload the better match.
    template <class T = SlowTwin>
    auto slowDown(int) -> decltype(std::declval<T&>().disableFastPaths(), true) {
        this->disableFastPaths();
        return true;
    }
    bool slowDown(long) { return false; }

    bool slowedDown_ = false;
};

template <unsigned long long N>
class GenericLexSource : public lex::StaticLexSource<N> {
public:
    // Attaches `bytes` (kept alive and unchanged by the caller) and resets
    // the source; false, changing nothing, when bytes are already attached.
    bool open(const std::string& bytes) {
        if (cursor_ != nullptr) return false;
        this->reset();
        cursor_ = reinterpret_cast<const unsigned char*>(bytes.data());
        end_ = cursor_ + bytes.size();
        return true;
    }
    void close() { cursor_ = end_ = nullptr; }

    // Next byte 0..255 (a NUL byte is a byte like any other), -1 at the end
    // (repeatedly), -2 when closed.
    short read() override {
        if (cursor_ == nullptr) return -2;
        if (cursor_ == end_) return -1;
        return *cursor_++;
    }

private:
    const unsigned char* cursor_ = nullptr;
    const unsigned char* end_ = nullptr;
};

}  // namespace testsupport
