/*
 * Passes a file source's bytes on while keeping a line tally that trails the reading by a few
 * bytes. read() and skipToAny() both consume from one borrowed block; once it is used up,
 * nextBlock() retires it into the tally, reads one byte from the inner source and borrows what
 * follows. place() works on a copy of the tally, carried forward over the bytes still held, so
 * asking for a place never disturbs the counting.
 */
#include "LineCountingSource.h"

#include <cstring>

namespace tool {

namespace {

// Whether the byte ends a scan for `chars`: one of the set, or NUL, which
// ends every scan.
bool endsScan(const char* chars, unsigned char byte) {
    if (byte == 0) return true;
    for (const char* p = chars; *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) == byte) return true;
    }
    return false;
}

}  // namespace

LineCountingInput::LineCountingInput(lex::FileLexSource& inner) : inner_(inner) {
    // Offers the borrowed block to the lexers' non-virtual read path.
    inputCursor = &cursor_;
    inputEnd = nullptr;
}

// Keeps the newest KEPT bytes and tallies the older ones, so talliedEnd_ + keptLength_ is the
// offset just past the last retired byte. With 8 kept and a block of 100, out is 100: the 8 kept
// bytes and 92 of the block are tallied, and the last 8 of the block become the kept ones.
void LineCountingInput::retire(const char* bytes, std::size_t count) {
    const std::size_t total = keptLength_ + count;
    const std::size_t out = total > KEPT ? total - KEPT : 0;
    if (out >= keptLength_) {
        tally_.add(kept_, keptLength_);
        tally_.add(bytes, out - keptLength_);
        talliedEnd_ += out;
        keptLength_ = count - (out - keptLength_);
        std::memcpy(kept_, bytes + (count - keptLength_), keptLength_);
        return;
    }
    tally_.add(kept_, out);
    talliedEnd_ += out;
    // Here the new bytes are too few to push out all the kept ones: with 8 kept and 1 new, one
    // byte is tallied and seven move down. The ranges overlap, hence memmove.
    std::memmove(kept_, kept_ + out, keptLength_ - out);
    keptLength_ -= out;
    std::memcpy(kept_ + keptLength_, bytes, count);
    keptLength_ += count;
}

short LineCountingInput::nextBlock() {
    // The whole block counts as consumed, so callers come here only with cursor_ at inputEnd or
    // nothing borrowed. It must be retired before the inner read, which may overwrite these bytes.
    if (start_ != nullptr) retire(start_, static_cast<std::size_t>(inputEnd - start_));
    start_ = nullptr;
    cursor_ = nullptr;
    inputEnd = nullptr;
    // The inner source refills its block on this read; the rest of the
    // block is then borrowed whole.
    const short first = inner_.read();
    if (first < 0) return first;
    const char byte = static_cast<char>(first);
    // This byte lies before the borrowed range, so it is retired on its own to keep the offsets
    // unbroken.
    retire(&byte, 1);
    const char** innerCursor = nullptr;
    const char* innerEnd = nullptr;
    if (inner_.inputBytes(innerCursor, innerEnd) && innerEnd != nullptr && *innerCursor != innerEnd) {
        start_ = *innerCursor;
        cursor_ = start_;
        inputEnd = innerEnd;
        *innerCursor = innerEnd;
    }
    return first;
}

short LineCountingInput::read() {
    if (cursor_ != nullptr && cursor_ != inputEnd) return static_cast<unsigned char>(*cursor_++);
    return nextBlock();
}

bool LineCountingInput::skipToAny(
    const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) {
    // The results of the byte-by-byte scan every source inherits.
    stopState = 0;
    if (currentEndsScan(chars, match)) return true;
    for (;;) {
        if (cursor_ == nullptr || cursor_ == inputEnd) {
            const short first = nextBlock();
            match = first;
            if (first < 0) {
                stopState = static_cast<signed char>(first);
                return false;
            }
            ++byteCount;
            if (endsScan(chars, static_cast<unsigned char>(first))) return true;
            continue;
        }
        const char* p = cursor_;
        while (p != inputEnd && !endsScan(chars, static_cast<unsigned char>(*p)))
            ++p;
        byteCount += static_cast<unsigned long long>(p - cursor_);
        cursor_ = p;
        if (p != inputEnd) {
            // The matching byte is counted and consumed too: three bytes passed over and then a
            // quote add 4.
            ++byteCount;
            ++cursor_;
            match = static_cast<unsigned char>(*p);
            return true;
        }
    }
}

ErrorPlace LineCountingInput::place(unsigned long long position) const {
    ErrorPlace place;
    place.position = position;
    if (position == 0) {
        place.located = true;
        place.line = 1;
        return place;
    }
    // The known bytes after the tally: the kept ones, then the borrowed
    // block up to the cursor.
    const unsigned long long current = position - 1;
    const unsigned long long borrowed =
        cursor_ != nullptr ? static_cast<unsigned long long>(cursor_ - start_) : 0;
    // With talliedEnd_ 92, 8 bytes kept and 5 borrowed ones consumed, offsets 92 to 104 can be
    // placed; any other stays unlocated.
    if (current < talliedEnd_ || current >= talliedEnd_ + keptLength_ + borrowed) return place;
    const std::size_t before = static_cast<std::size_t>(current - talliedEnd_);
    LineTally tally = tally_;
    const std::size_t fromKept = before < keptLength_ ? before : keptLength_;
    tally.add(kept_, fromKept);
    tally.add(start_, before - fromKept);
    const char byte = before < keptLength_ ? kept_[before] : start_[before - keptLength_];
    return tally.placeWith(position, byte);
}

}  // namespace tool
