/*
 * Checks how a lexer source decodes characters, captures token text and scans ahead, mostly on a
 * source over a C string with a capture size of 25. A test opens a string, moves through it with
 * advanceImpl(), skipToAny() or read(), then compares the public fields ch, state and position.
 * Captured text sits in a buffer of its own. GenericSource supplies little more than read(), so
 * the decoder and scan it inherits can be held against the string source.
 */
#include <gtest/gtest.h>

#include <string>

#include "lex/SZLexSource.h"

namespace {

using lex::StaticSZLexSource;

TEST(LexSource, EmptyInputEndsAtOnce) {
    StaticSZLexSource<25> s;
    s.open("");
    EXPECT_FALSE(s.advanceImpl());
    EXPECT_EQ(s.state, lex::LEX_STATE_EOF);
    EXPECT_EQ(s.ch, 0);
    EXPECT_EQ(s.position, 0u);
    EXPECT_FALSE(s.advanceImpl());  // end of input repeats
    EXPECT_EQ(s.state, lex::LEX_STATE_EOF);
}

TEST(LexSource, DecodesOneToFourByteCharacters) {
    StaticSZLexSource<25> s;
    s.open("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    const int expected[] = {0x61, 0xE9, 0x20AC, 0x1F600};
    for (int cp : expected) {
        ASSERT_TRUE(s.advanceImpl());
        EXPECT_EQ(s.ch, cp);
        EXPECT_EQ(s.state, lex::LEX_STATE_OK);
    }
    EXPECT_EQ(s.position, 10u);
    EXPECT_FALSE(s.advanceImpl());
}

TEST(LexSource, CaptureKeepsFourBytesInReserve) {
    StaticSZLexSource<25> s;
    s.open("x");
    // A character is taken while the size is at most 20, whatever its own length: 25 less four
    // bytes for the longest character and one for the closing NUL.
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE(s.capture('a'));
    EXPECT_FALSE(s.capture('a'));
    EXPECT_EQ(s.state, lex::LEX_STATE_OUT_OF_MEMORY);
    EXPECT_EQ(s.captureSize(), 21u);
    EXPECT_EQ(std::string(s.captureBuffer()), std::string(21, 'a'));

    s.clearCapture();
    EXPECT_EQ(s.state, lex::LEX_STATE_OK);
    EXPECT_EQ(s.captureSize(), 0u);
    EXPECT_STREQ(s.captureBuffer(), "");
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(s.capture('a'));
    EXPECT_TRUE(s.capture(0x1F600));  // four bytes at size 20: size 24
    EXPECT_EQ(s.captureSize(), 24u);
    EXPECT_EQ(std::string(s.captureBuffer() + 20), "\xF0\x9F\x98\x80");
    s.clearCapture();
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE(s.capture('a'));
    // At size 21 a four-byte character would fill all 25 bytes and leave no room for the NUL, so
    // nothing of it is kept.
    EXPECT_FALSE(s.capture(0x1F600));
    EXPECT_EQ(s.captureSize(), 21u);
}

TEST(LexSource, CaptureEncodesUtf8) {
    StaticSZLexSource<25> s;
    s.open("");
    for (int cp : {0x41, 0xE9, 0x20AC, 0x1F600})
        ASSERT_TRUE(s.capture(cp));
    EXPECT_EQ(std::string(s.captureBuffer()), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(s.captureSize(), 10u);
}

// clearCapture() lifts the out-of-memory state, but an end of input has to outlive it, or a caller
// would take the source for readable again.
TEST(LexSource, ClearCaptureLeavesOtherStatesAlone) {
    StaticSZLexSource<25> s;
    s.open("");
    s.advanceImpl();
    ASSERT_EQ(s.state, lex::LEX_STATE_EOF);
    s.clearCapture();
    EXPECT_EQ(s.state, lex::LEX_STATE_EOF);
}

TEST(LexSource, ScanFindsTheQuoteAndCountsTheBytes) {
    StaticSZLexSource<25> s;
    s.open("ab\"c");
    ASSERT_TRUE(s.advanceImpl());
    EXPECT_TRUE(s.skipToAny("\"\\"));
    EXPECT_EQ(s.ch, '"');
    // Three bytes are counted, a, b and the quote: the scan consumes its match, so the next read()
    // gives the byte after it.
    EXPECT_EQ(s.position, 3u);
    EXPECT_EQ(s.read(), 'c');
}

TEST(LexSource, ScanTestsTheCurrentCharacterFirst) {
    StaticSZLexSource<25> s;
    s.open("\"x\"");
    ASSERT_TRUE(s.advanceImpl());
    // The match is already in ch, so nothing is read and position stays 1; a scan starting with
    // the next byte would run on to the closing quote at 3.
    EXPECT_TRUE(s.skipToAny("\"\\"));
    EXPECT_EQ(s.position, 1u);
    EXPECT_EQ(s.read(), 'x');
}

TEST(LexSource, ScanThatFindsNothingEndsTheInput) {
    StaticSZLexSource<25> s;
    s.open("abcdef");
    ASSERT_TRUE(s.advanceImpl());
    EXPECT_FALSE(s.skipToAny("\"\\"));
    EXPECT_EQ(s.state, lex::LEX_STATE_EOF);
    EXPECT_EQ(s.position, 6u);
    // This scan counted the bytes it passed but left ch at the last decoded character, so ch is
    // not the last byte consumed.
    EXPECT_EQ(s.ch, 'a');
}

// After end of input the last byte has been passed: a scan must not report
// it again (a cut document would otherwise look closed).
TEST(LexSource, ScanAfterEndOfInputReportsNothing) {
    StaticSZLexSource<25> s;
    s.open("}");
    ASSERT_TRUE(s.advanceImpl());
    ASSERT_FALSE(s.advanceImpl());
    EXPECT_FALSE(s.skipToAny("}"));
    EXPECT_EQ(s.state, lex::LEX_STATE_EOF);
    EXPECT_EQ(s.position, 1u);
}

// The generic scan, as sources without a fast path use it.
class GenericSource : public lex::StaticLexSource<25> {
public:
    explicit GenericSource(std::string t) : text(std::move(t)) {}
    // Gives a byte as 0 to 255 and -1 at the end; without the unsigned cast a 0xFF byte could turn
    // into -1 and pass for the end.
    short read() override {
        if (at >= text.size()) return -1;
        return static_cast<unsigned char>(text[at++]);
    }
    std::string text;
    size_t at = 0;
};

TEST(LexSource, GenericScanStopsAtANulByte) {
    // The length is given because a plain C string would end at the NUL and lose the quote behind
    // it.
    GenericSource s(std::string("ab\0\"", 4));
    ASSERT_TRUE(s.advanceImpl());
    EXPECT_FALSE(s.skipToAny("\""));
    // False with the state still OK means that a NUL stopped the scan, not the end of input. The
    // NUL is consumed and counted; the quote after it is not reached.
    EXPECT_EQ(s.state, lex::LEX_STATE_OK);
    EXPECT_EQ(s.ch, 0);
    EXPECT_EQ(s.position, 3u);
}

TEST(LexSource, GenericScanFindsLikeTheFastScan) {
    GenericSource s("ab\"c");
    ASSERT_TRUE(s.advanceImpl());
    EXPECT_TRUE(s.skipToAny("\"\\"));
    EXPECT_EQ(s.ch, '"');
    EXPECT_EQ(s.position, 3u);
    EXPECT_FALSE(s.skipToAny("x"));
    EXPECT_EQ(s.state, lex::LEX_STATE_EOF);
    EXPECT_EQ(s.position, 4u);
}

TEST(LexSource, OpenTwiceKeepsTheFirstString) {
    StaticSZLexSource<25> s;
    const char* first = "abc";
    ASSERT_TRUE(s.open(first));
    s.advanceImpl();
    EXPECT_FALSE(s.open("xyz"));
    EXPECT_EQ(s.cursor, first + 1);
    EXPECT_EQ(s.position, 1u);
}

TEST(LexSource, ClosedSourceReadsNothing) {
    StaticSZLexSource<25> s;
    EXPECT_EQ(s.read(), -2);  // never opened
    s.open("abc");
    s.close();
    EXPECT_EQ(s.read(), -2);
    EXPECT_FALSE(s.advanceImpl());
    EXPECT_EQ(s.state, lex::LEX_STATE_CLOSED);
    // Distinct starting values show what the call writes: stop receives the closed state, count
    // keeps its 7.
    unsigned long long count = 7;
    short match = 1;
    signed char stop = 0;
    EXPECT_FALSE(s.skipToAny("\"", count, match, stop));
    EXPECT_EQ(stop, lex::LEX_STATE_CLOSED);
    EXPECT_EQ(count, 7u);
}

TEST(LexSource, ResetReturnsToTheInitialState) {
    StaticSZLexSource<25> s;
    s.open("ab");
    s.advanceImpl();
    s.capture('q');
    s.reset();
    EXPECT_EQ(s.state, lex::LEX_STATE_INITIAL);
    EXPECT_EQ(s.position, 0u);
    EXPECT_EQ(s.ch, 0);
    EXPECT_EQ(s.captureSize(), 0u);
    EXPECT_STREQ(s.captureBuffer(), "");
}

// Well-formed UTF-8 only: an ill-formed or cut sequence stops the source
// on the byte that shows it (counted), with the well-formed edges of each
// range decoded as before.
TEST(LexSource, DecodesWellFormedUtf8Only) {
    // Position shows how early a fault is seen: 0xC0 can lead no sequence and stops at 2, while
    // 0xE0 can, so it is the 0x80 after it that fails, at 3. One literal is split in two so that A
    // and B are not read as more hex digits of the 0x80 escape.
    struct Row {
        const char* text;
        signed char state;  // of the second advance (the first takes "a")
        int ch;
        unsigned long long position;
    } rows[] = {
        {"a\xC2\x80", lex::LEX_STATE_OK, 0x80, 3},
        {"a\xE0\xA0\x80", lex::LEX_STATE_OK, 0x800, 4},
        {"a\xED\x9F\xBF", lex::LEX_STATE_OK, 0xD7FF, 4},
        {"a\xEE\x80\x80", lex::LEX_STATE_OK, 0xE000, 4},
        {"a\xF0\x90\x80\x80", lex::LEX_STATE_OK, 0x10000, 5},
        {"a\xF4\x8F\xBF\xBF", lex::LEX_STATE_OK, 0x10FFFF, 5},
        {"a\x80"
         "AB",
         lex::LEX_STATE_INVALID_UTF8,
         0,
         2},                                                       // a stray continuation byte
        {"a\xC3(", lex::LEX_STATE_INVALID_UTF8, 0, 3},             // a missing continuation byte
        {"a\xC0\xAF", lex::LEX_STATE_INVALID_UTF8, 0, 2},          // overlong "/"
        {"a\xC1\x9D", lex::LEX_STATE_INVALID_UTF8, 0, 2},          // overlong "]"
        {"a\xE0\x80\xA2", lex::LEX_STATE_INVALID_UTF8, 0, 3},      // overlong quote
        {"a\xF0\x8F\xBF\xBF", lex::LEX_STATE_INVALID_UTF8, 0, 3},  // overlong U+FFFF
        {"a\xED\xA0\x80", lex::LEX_STATE_INVALID_UTF8, 0, 3},      // a surrogate
        {"a\xF4\x90\x80\x80", lex::LEX_STATE_INVALID_UTF8, 0, 3},  // past U+10FFFF
        {"a\xF5\x80\x80\x80", lex::LEX_STATE_INVALID_UTF8, 0, 2},
        {"a\xFF", lex::LEX_STATE_INVALID_UTF8, 0, 2},
        {"a\xE2\x82", lex::LEX_STATE_CUT_UTF8, 0, 3},
        {"a\xF0\x9F\x98", lex::LEX_STATE_CUT_UTF8, 0, 4},
    };
    for (const Row& row : rows) {
        StaticSZLexSource<25> fast;
        fast.open(row.text);
        GenericSource generic(row.text);
        for (lex::LexSource* s :
             {static_cast<lex::LexSource*>(&fast), static_cast<lex::LexSource*>(&generic)}) {
            ASSERT_TRUE(s->advanceImpl()) << row.text;
            EXPECT_EQ(s->advanceImpl(), row.state == lex::LEX_STATE_OK) << row.text;
            EXPECT_EQ(s->state, row.state) << row.text;
            EXPECT_EQ(s->ch, row.ch) << row.text;
            EXPECT_EQ(s->position, row.position) << row.text;
            // A bad or cut sequence is placed at its lead byte, offset 1.
            if (row.state != lex::LEX_STATE_OK) {
                // faultBytes is how many bytes of the bad sequence were consumed: 3 - 2 for the
                // cut E2 82, 2 - 1 for the lone FF.
                EXPECT_EQ(s->position - s->faultBytes, 1U) << row.text;
            }
        }
    }
}

}  // namespace
