// The capture half of a composite source: N bytes inside the object, N - 1
// usable, always NUL-terminated.
#pragma once

#include "lex/LexSource.h"

namespace lex {

template <unsigned long long N>
class StaticLexSource : public virtual LexSource {
    // Below five bytes not even one code point fits (four must be free), so
    // a value could never make progress.
    static_assert(N >= 5, "a capture buffer must hold at least one code point");

public:
    char buffer[N];
    unsigned long long length = 0;

    // Offers the buffer to the lexers' non-virtual capture path.
    StaticLexSource() {
        this->captureBytes = buffer;
        this->captureLength = &length;
        this->captureLimit = N - 1;
    }
    StaticLexSource(const StaticLexSource&) = delete;
    StaticLexSource& operator=(const StaticLexSource&) = delete;

    // No bound test of its own: capture() keeps four bytes in reserve.
    bool appendCapture(char c) override {
        buffer[length++] = c;
        buffer[length] = '\0';
        return true;
    }
    char* captureBuffer() override { return buffer; }
    unsigned long long captureCapacity() const override { return N - 1; }
    unsigned long long captureSize() const override { return length; }
    void clearCapture() override {
        buffer[0] = '\0';
        length = 0;
        if (state == LEX_STATE_OUT_OF_MEMORY) state = LEX_STATE_OK;
    }
    void reset() override {
        LexSource::reset();
        length = 0;
        buffer[0] = '\0';
    }
};

}  // namespace lex
