// The character source contract.
//
// A LexSource delivers a document one Unicode code point at a time:
//  - read() is the raw byte pump of the input half (a string, a file, a
//    mapping); it returns 0..255, or -1 at end of input, -2 when no input is
//    attached, -3 when reading failed.
//  - advanceImpl() decodes the next UTF-8 character into `ch`, accepting
//    well-formed UTF-8 only; `position` counts the input bytes consumed
//    since the last reset, the current character included.
//  - The capture buffer belongs to the source (its capture half). capture()
//    appends a code point as UTF-8 only while at least four bytes are free;
//    otherwise it refuses with LEX_STATE_OUT_OF_MEMORY and the refused
//    character stays current, so a token resumes exactly where it stopped
//    once the caller has emptied the buffer with clearCapture().
//  - skipToAny() crosses raw bytes up to the next byte of an ASCII set,
//    testing the current character first; it is how uncaptured text is
//    passed over at the speed of the input half.
//  - A half whose data lies in memory may offer it past the virtual calls
//    (inputBytes(), captureInPlace()), so that lexers read, scan and
//    capture without a call per character. The halves' own fields stay the
//    truth: what is done through the shortcuts is what the virtual
//    operations would have done.
// Nothing here allocates, throws or prints.
#pragma once

namespace lex {

constexpr signed char LEX_STATE_OK = 0;
constexpr signed char LEX_STATE_EOF = -1;
constexpr signed char LEX_STATE_CLOSED = -2;
constexpr signed char LEX_STATE_IO_ERROR = -3;
constexpr signed char LEX_STATE_OUT_OF_MEMORY = -4;  // capture buffer full
constexpr signed char LEX_STATE_INITIAL = -5;
// advanceImpl() met a byte sequence that is not UTF-8 (an overlong form, a
// surrogate, a code point past U+10FFFF, a stray or missing continuation
// byte), or the input ended inside a sequence. `position` still counts the
// bytes consumed: the sequence's, up to the byte that showed it is bad;
// `faultBytes` says how many of them belong to the sequence, so that its
// first byte is at position - faultBytes.
constexpr signed char LEX_STATE_INVALID_UTF8 = -6;
constexpr signed char LEX_STATE_CUT_UTF8 = -7;

class LexSource {
public:
    signed char state = LEX_STATE_INITIAL;
    int ch = 0;                       // current code point
    unsigned long long position = 0;  // bytes consumed since reset()
    signed char initialState = LEX_STATE_INITIAL;
    // After LEX_STATE_INVALID_UTF8 or LEX_STATE_CUT_UTF8: the bytes of the
    // bad sequence consumed, its lead included (1 to 4).
    unsigned char faultBytes = 0;

    LexSource() = default;
    LexSource(const LexSource&) = delete;
    LexSource& operator=(const LexSource&) = delete;

    // Next raw byte 0..255, or -1 end of input, -2 closed, -3 read failure.
    virtual short read() = 0;

    // Scans raw bytes, the current character first, for the first byte that
    // occurs in the NUL-terminated ASCII set `chars`. Counts consumed bytes
    // into `byteCount`; `match` receives the byte found (0 for a NUL byte,
    // which ends every scan); on a stop `stopState` receives the reason.
    // Returns whether a byte of the set was found. Leaves ch/state/position
    // to the single-argument form.
    virtual bool skipToAny(
        const char* chars, unsigned long long& byteCount, short& match, signed char& stopState);

    virtual bool appendCapture(char c) = 0;
    virtual char* captureBuffer() = 0;
    virtual unsigned long long captureCapacity() const = 0;  // usable bytes
    virtual unsigned long long captureSize() const = 0;
    // Empties the buffer; also ends LEX_STATE_OUT_OF_MEMORY.
    virtual void clearCapture() = 0;
    // Back to `initialState` with position and ch at 0. Does not rewind input.
    virtual void reset();
    virtual ~LexSource() = default;

    // Reads and decodes the next character into `ch`. False, with `state`
    // set, when nothing could be read, and for a sequence that is not
    // well-formed UTF-8 (LEX_STATE_INVALID_UTF8, or LEX_STATE_CUT_UTF8 where
    // the input ends inside it).
    bool advanceImpl() {
        short r = readByte();
        if (r < 0) {
            state = static_cast<signed char>(r);
            ch = 0;
            return false;
        }
        ++position;
        state = LEX_STATE_OK;
        ch = r;
        if (r <= 0x7F) return true;
        return advanceMultiByte();
    }

    // Appends a code point as UTF-8. Demands four free bytes whatever the
    // encoded length, so appendCapture() itself never needs a bound test.
    bool capture(int codePoint) {
        if (captureRoom() <= 3) {
            state = LEX_STATE_OUT_OF_MEMORY;
            return false;
        }
        appendCodePoint(codePoint);
        return true;
    }

    // capture() without its room test, for callers that have just made it
    // (four free bytes): the UTF-8 bytes of the code point, appended.
    void appendCodePoint(int codePoint) {
        unsigned cp = static_cast<unsigned>(codePoint);
        if (cp < 0x80) {
            appendByte(static_cast<char>(cp));
        } else {
            captureMultiByte(cp);
        }
    }

    // The capture operations the lexers (and readers of every node) use:
    // the same as captureCapacity() - captureSize(), appendCapture(),
    // captureBuffer(), captureSize() and clearCapture(), without a virtual
    // call when the capture half has offered its buffer.
    unsigned long long captureRoom() const {
        return captureLength != nullptr ? captureLimit - *captureLength : captureCapacity() - captureSize();
    }
    void appendByte(char c) {
        if (captureLength == nullptr) {
            appendCapture(c);
            return;
        }
        captureBytes[(*captureLength)++] = c;
        captureBytes[*captureLength] = '\0';
    }
    char* capturedText() { return captureBytes != nullptr ? captureBytes : captureBuffer(); }
    unsigned long long capturedSize() const {
        return captureLength != nullptr ? *captureLength : captureSize();
    }
    void emptyCapture() {
        if (captureLength == nullptr) {
            clearCapture();
            return;
        }
        captureBytes[0] = '\0';
        *captureLength = 0;
        if (state == LEX_STATE_OUT_OF_MEMORY) state = LEX_STATE_OK;
    }

    // The next raw byte, as read() gives it, without the virtual call while
    // the input half has unread bytes in memory.
    short readByte() {
        if (inputCursor != nullptr) {
            const char* p = *inputCursor;
            if (p != nullptr && (inputEnd == nullptr ? *p != '\0' : p != inputEnd)) {
                *inputCursor = p + 1;
                return static_cast<unsigned char>(*p);
            }
        }
        return read();
    }

    // The unread input bytes the source holds in memory, for lexers that
    // scan them in place: `cursor` is the input half's own cursor (moving it
    // by n bytes means adding n to `position`), `end` the end of those bytes
    // (null: they end at a NUL, the end of input). False when the source
    // offers none, and for a source whose initial state is LEX_STATE_OK:
    // the lexers take "still in the initial state" for "not started", and
    // a step over the bytes could not tell the two apart there.
    bool inputBytes(const char**& cursor, const char*& end) const {
        if (inputCursor == nullptr || *inputCursor == nullptr || initialState == LEX_STATE_OK) return false;
        cursor = inputCursor;
        end = inputEnd;
        return true;
    }

    // The capture buffer, for lexers that append runs in place: `bytes`
    // and the capture half's own length field (appending n bytes means
    // adding n to it and keeping a NUL after them; more than three bytes
    // must stay free, as capture() keeps them). False when the capture half
    // offers none.
    bool captureInPlace(char*& bytes, unsigned long long*& length) const {
        if (captureLength == nullptr) return false;
        bytes = captureBytes;
        length = captureLength;
        return true;
    }

    // The scan every consumer uses: runs the virtual scan from `position`
    // and adopts its results. True when a byte of the set is now `ch`.
    bool skipToAny(const char* chars);

    // Whether `ch` is a character of the input that has not been consumed
    // past: the source is positioned on it (it may be waiting for room in
    // the capture buffer).
    bool hasCurrent() const { return state == LEX_STATE_OK || state == LEX_STATE_OUT_OF_MEMORY; }

    // The first candidate of every scan: the current character, when the
    // source stands on one and it is ASCII. Tested as decoded, not as the
    // last raw byte, so that all sources agree even on malformed UTF-8.
    bool currentIsAny(const char* chars, short& match) const {
        if (!hasCurrent() || ch <= 0 || ch > 0x7F) return false;
        // PERF NOTE: the sets are a few bytes; a loop beats a library call.
        for (const char* p = chars; *p != '\0'; ++p) {
            if (*p == ch) {
                match = static_cast<short>(ch);
                return true;
            }
        }
        return false;
    }

protected:
    // The first step of the byte-by-byte scan: the current character, but
    // only while the source stands on one (after a failed read `ch` is
    // stale). A current NUL matches the set's terminator and ends the scan
    // (match 0).
    bool currentEndsScan(const char* chars, short& match) const {
        if (currentIsAny(chars, match)) return true;
        if (!hasCurrent() || ch != 0) return false;
        match = 0;
        return true;
    }

    // Shortcuts past the virtual interface, each offered by the half that
    // owns the data and pointing at that half's own fields, so that the
    // fields stay the truth and the virtual operations keep working.
    // The input half: its cursor to the next unread byte, and the end of
    // those bytes (null: they end at a NUL byte, which is end of input).
    const char** inputCursor = nullptr;
    const char* inputEnd = nullptr;
    // The capture half: its buffer, its length and its usable capacity.
    char* captureBytes = nullptr;
    unsigned long long* captureLength = nullptr;
    unsigned long long captureLimit = 0;

    // Everything through the virtual interface again (for tests that
    // compare both ways). inputEnd stays: an input half may keep its own
    // end there.
    void disableFastPaths() {
        inputCursor = nullptr;
        captureBytes = nullptr;
        captureLength = nullptr;
    }

private:
    bool advanceMultiByte();
    bool failSequence(signed char reason, int consumed);
    void captureMultiByte(unsigned cp);
};

}  // namespace lex
