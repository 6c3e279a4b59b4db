// A source of the tool's own in front of a library file source: it hands on
// the file source's blocks unchanged and tallies their line ends as they are
// consumed, so that an error on standard input, a FIFO or a device has its
// true line and column, which reading the input again could not give.
#pragma once

#include <cstddef>

#include "ErrorPlace.h"
#include "lex/FileLexSource.h"
#include "lex/LexSource.h"
#include "lex/StaticLexSource.h"

namespace tool {

class LineCountingInput : public virtual lex::LexSource, public LocatingSource {
public:
    // `inner` is open and stays so while this source is read; nothing else
    // reads it.
    explicit LineCountingInput(lex::FileLexSource& inner);

    short read() override;

    using lex::LexSource::skipToAny;
    // PERF NOTE: searches the borrowed block in place, as the file source
    // itself would.
    bool skipToAny(
        const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) override;

    ErrorPlace place(unsigned long long position) const override;
    int readFailure() const override { return inner_.readError; }

private:
    // Retires the current block and borrows the inner source's next one.
    // Returns its first byte, consumed, or the inner source's stop (-1, -3).
    short nextBlock();
    // Tallies consumed bytes, all but the last few: a byte sequence that is
    // not UTF-8 puts `position` back to its first byte, which may lie in the
    // block before.
    void retire(const char* bytes, std::size_t count);

    static constexpr std::size_t KEPT = 8;

    lex::FileLexSource& inner_;
    // The borrowed bytes [start_, inputEnd) of the inner source's block, the
    // next unread at cursor_; all three null when none are borrowed.
    const char* start_ = nullptr;
    const char* cursor_ = nullptr;
    LineTally tally_;                    // of the bytes before talliedEnd_
    unsigned long long talliedEnd_ = 0;  // stream offset
    char kept_[KEPT];                    // the bytes from talliedEnd_ to start_
    std::size_t keptLength_ = 0;
};

// The usable source: capture buffer of N bytes plus the counting input.
template <unsigned long long N>
class LineCountingSource : public lex::StaticLexSource<N>, public LineCountingInput {
public:
    explicit LineCountingSource(lex::FileLexSource& inner) : LineCountingInput(inner) {}
};

}  // namespace tool
